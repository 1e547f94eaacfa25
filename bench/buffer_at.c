/* Preloaded into vandrel by bench/run, for measurement only: places libcurl's
 * upload buffer at a chosen offset within a memory page, so that the
 * upload's times can be measured with the buffer where the allocator of one
 * machine or another happens to put it. The buffer is the first allocation
 * of BENCH_BUFFER_BYTES bytes, or of up to 64 more: libcurl 8 allocates its
 * buffer with a header in front, and there the buffer lies that much further
 * into the page. The allocation is mapped afresh and placed
 * BENCH_BUFFER_PAGE_OFFSET bytes into its first page. Every other
 * allocation goes to the C library's allocator as before.
 *
 *   LD_PRELOAD=bench_buffer_at.so BENCH_BUFFER_BYTES=N BENCH_BUFFER_PAGE_OFFSET=K
 */
#define _GNU_SOURCE
#include <stddef.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

void* __libc_malloc(size_t size);
void __libc_free(void* pointer);

static size_t wanted_size;
static long page_offset = -1;
static int settled;
static char* placed;
static char* mapping;
static size_t mapped;

static void settle(void) {
  if (settled) return;
  settled = 1;
  const char* size = getenv("BENCH_BUFFER_BYTES");
  const char* offset = getenv("BENCH_BUFFER_PAGE_OFFSET");
  if (size == NULL || offset == NULL) return;
  wanted_size = strtoul(size, NULL, 10);
  page_offset = strtol(offset, NULL, 10);
}

void* malloc(size_t size) {
  settle();
  if (placed == NULL && mapping == NULL && page_offset >= 0 &&
      size >= wanted_size && size <= wanted_size + 64) {
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    mapped = (size + (size_t)page_offset + page - 1) / page * page;
    void* pages = mmap(NULL, mapped, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages != MAP_FAILED) {
      mapping = pages;
      placed = mapping + page_offset;
      return placed;
    }
  }
  return __libc_malloc(size);
}

void free(void* pointer) {
  if (pointer != NULL && pointer == placed) {
    munmap(mapping, mapped);
    placed = NULL;
    return;
  }
  __libc_free(pointer);
}
