/* The floor under vandrel's `info`: the least that a program over Debian's
 * libcurl does for the same two GETs (one handle, so one connection, the
 * headers that vandrel sends, each body to standard output). bench/run builds
 * it twice, as it is and with libstdc++ linked in as every C++ program has it,
 * and times both beside vandrel and curl.
 *
 *   bench_floor API_KEY URL URL
 */
#include <curl/curl.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: bench_floor API_KEY URL URL\n");
    return 2;
  }
  CURL* curl = curl_easy_init();
  if (curl == NULL) return 1;
  char key_header[512];
  snprintf(key_header, sizeof key_header, "X-Api-Key: %s", argv[1]);
  struct curl_slist* headers = curl_slist_append(NULL, key_header);
  headers = curl_slist_append(headers, "Accept: */*");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  int status = 0;
  for (int i = 2; i < 4; ++i) {
    curl_easy_setopt(curl, CURLOPT_URL, argv[i]);
    if (curl_easy_perform(curl) != CURLE_OK) status = 1;
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return status;
}
