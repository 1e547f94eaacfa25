/* The floor under vandrel's `load` of any program over Debian's libcurl: the
 * same PUT with the headers that vandrel sends, the file read with pread
 * straight into libcurl's upload buffer in its read callback, each piece in
 * step with the file's pages, as vandrel reads it; curl_easy_perform and
 * nothing else. bench/run times it beside vandrel and curl.
 *
 *   bench_upload_libcurl API_KEY URL FILE BUFFER_BYTES
 */
#include <curl/curl.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

struct source {
  int fd;
  off_t offset;
  off_t size;
  uintptr_t page;
};

static size_t on_read(char* buffer, size_t size, size_t count, void* user) {
  struct source* source = user;
  size_t wanted = size * count;
  if ((off_t)wanted > source->size - source->offset)
    wanted = (size_t)(source->size - source->offset);
  /* The piece ends where the file's offset within a page comes to match the
   * buffer's, so that the pieces after it are copied page to page. */
  const size_t step =
      ((uintptr_t)buffer - (uintptr_t)source->offset) & (source->page - 1);
  if (step != 0 && step < wanted) wanted = step;
  if (wanted == 0) return 0;
  const ssize_t got = pread(source->fd, buffer, wanted, source->offset);
  if (got <= 0) return CURL_READFUNC_ABORT;
  source->offset += got;
  return (size_t)got;
}

static size_t on_body(char* data, size_t size, size_t count, void* user) {
  (void)data;
  (void)user;
  return size * count;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: bench_upload_libcurl API_KEY URL FILE BUFFER_BYTES\n");
    return 2;
  }
  struct source source = {open(argv[3], O_RDONLY), 0, 0,
                          (uintptr_t)sysconf(_SC_PAGESIZE)};
  struct stat status;
  if (source.fd < 0 || fstat(source.fd, &status) != 0) return 1;
  source.size = status.st_size;
  CURL* curl = curl_easy_init();
  if (curl == NULL) return 1;
  char key_header[512];
  snprintf(key_header, sizeof key_header, "X-Api-Key: %s", argv[1]);
  struct curl_slist* headers = curl_slist_append(NULL, key_header);
  headers = curl_slist_append(headers, "Accept: */*");
  headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
  headers = curl_slist_append(headers, "Print-After-Upload: 0");
  headers = curl_slist_append(headers, "Overwrite: 0");
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_URL, argv[2]);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, (curl_off_t)source.size);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, on_read);
  curl_easy_setopt(curl, CURLOPT_READDATA, &source);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, atol(argv[4]));
  const int result = curl_easy_perform(curl) == CURLE_OK ? 0 : 1;
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return result;
}
