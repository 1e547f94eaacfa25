// The blocking HTTP/1.1 client that every printer request goes through: a
// small request and reply of our own, sent over one connection that the
// requests of a run share. The defaults that reach the printer (time-outs,
// headers, redirects, proxies, user information) are fixed here.
#ifndef VANDREL_HTTP_HTTP_CLIENT_H_
#define VANDREL_HTTP_HTTP_CLIENT_H_

#include <memory>

#include "base/error.h"
#include "http/deadlines.h"
#include "http/message.h"

namespace vandrel {

class HttpClient {
 public:
  // Sends nothing yet and sets nothing up: libcurl's global state and handles
  // are made when the first request is sent, so that a run that sends none
  // does not start OpenSSL. The program keeps the default phases; tests
  // shorten them.
  explicit HttpClient(HttpPhaseTimeouts phases = {});
  ~HttpClient();
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends `request`, follows up to kMaxRedirects redirects in a row
  // (http/redirect_policy.h) and reads the whole reply body,
  // whatever the status. Returns an HttpError of stage build (nothing sent),
  // send, redirect or body.
  Result<HttpReply> send(const HttpRequest& request);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

}  // namespace vandrel

#endif  // VANDREL_HTTP_HTTP_CLIENT_H_
