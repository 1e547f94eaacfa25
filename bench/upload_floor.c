/* The floor under vandrel's `load`: the least that any program does to send a
 * file in one PUT on one connection, without libcurl. With "pread" it reads
 * the file a buffer at a time into a page-aligned buffer and writes each to
 * the socket, the two copies that any client going through libcurl's read
 * callback makes; with "splice" the kernel moves the file's pages to the
 * socket without a copy into the program, which no libcurl client can.
 *
 *   bench_upload_floor pread|splice PORT API_KEY FILE BUFFER_BYTES
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

static int write_all(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return -1;
    bytes += put;
    size -= (size_t)put;
  }
  return 0;
}

static int send_pread(int file, int sock, off_t size, size_t buffer_bytes) {
  char* buffer = NULL;
  if (posix_memalign((void**)&buffer, (size_t)sysconf(_SC_PAGESIZE),
                     buffer_bytes) != 0)
    return -1;
  for (off_t at = 0; at < size;) {
    const ssize_t got = pread(file, buffer, buffer_bytes, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || write_all(sock, buffer, (size_t)got) != 0) return -1;
    at += got;
  }
  free(buffer);
  return 0;
}

static int send_splice(int file, int sock, off_t size, size_t buffer_bytes) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  fcntl(ends[1], F_SETPIPE_SZ, (int)buffer_bytes);
  for (off_t at = 0; at < size;) {
    ssize_t in_pipe = splice(file, &at, ends[1], NULL, buffer_bytes,
                             SPLICE_F_MOVE | SPLICE_F_MORE);
    if (in_pipe <= 0) return -1;
    while (in_pipe > 0) {
      const ssize_t out = splice(ends[0], NULL, sock, NULL, (size_t)in_pipe,
                                 SPLICE_F_MOVE | SPLICE_F_MORE);
      if (out <= 0) return -1;
      in_pipe -= out;
    }
  }
  close(ends[0]);
  close(ends[1]);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 6 ||
      (strcmp(argv[1], "pread") != 0 && strcmp(argv[1], "splice") != 0)) {
    fprintf(stderr,
            "usage: bench_upload_floor pread|splice PORT API_KEY FILE "
            "BUFFER_BYTES\n");
    return 2;
  }
  const size_t buffer_bytes = strtoul(argv[5], NULL, 10);
  const int file = open(argv[4], O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (file < 0 || fstat(file, &info) != 0) return 1;
  posix_fadvise(file, 0, 0, POSIX_FADV_SEQUENTIAL);

  const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in address = {0};
  address.sin_family = AF_INET;
  address.sin_port = htons((unsigned short)atoi(argv[2]));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (sock < 0 ||
      connect(sock, (struct sockaddr*)&address, sizeof address) != 0)
    return 1;
  const int one = 1;
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

  char head[1024];
  const int head_size = snprintf(
      head, sizeof head,
      "PUT /api/v1/files/usb/00000000-0000-4000-8000-000000000000.bgcode "
      "HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nAccept: */*\r\nX-Api-Key: %s\r\n"
      "Content-Type: application/octet-stream\r\nContent-Length: %lld\r\n"
      "Print-After-Upload: 0\r\nOverwrite: 0\r\n\r\n",
      argv[2], argv[3], (long long)info.st_size);
  if (write_all(sock, head, (size_t)head_size) != 0) return 1;
  const int sent = strcmp(argv[1], "pread") == 0
                       ? send_pread(file, sock, info.st_size, buffer_bytes)
                       : send_splice(file, sock, info.st_size, buffer_bytes);
  if (sent != 0) return 1;

  /* The reply, to the end of its head and the body that its Content-Length
   * announces. */
  char reply[4096];
  size_t filled = 0;
  for (;;) {
    const ssize_t got = read(sock, reply + filled, sizeof reply - 1 - filled);
    if (got <= 0) return 1;
    filled += (size_t)got;
    reply[filled] = '\0';
    const char* end = strstr(reply, "\r\n\r\n");
    if (end == NULL) continue;
    const char* length = strcasestr(reply, "\r\nContent-Length:");
    const size_t body = length != NULL && length < end
                            ? strtoul(length + 17, NULL, 10)
                            : 0;
    if (filled >= (size_t)(end + 4 - reply) + body) break;
  }
  close(sock);
  return 0;
}
