// IPC against its floor, in one run: tallvik's own start-up, shell and command handler, plus one
// extra custom scheme, bare://, registered on the same web context and answered at once with the
// reply greet gives. bench/ipc_bench.js runs in the invoice page, times greet through the bridge
// and a bare POST of the same body, and posts its report to bare://localhost/result; this prints
// it and ends the process.
//   ipc_bench [SCRIPT.js]

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "gtk/gtk.backend.hpp"
#include "lib.hpp"
#include "observer.hpp"

namespace {

constexpr char kReply[] = "\"Hello, Ana! You've been greeted from C++!\"";

std::vector<std::uint8_t> read_body(WebKitURISchemeRequest* request) {
  std::vector<std::uint8_t> body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  std::uint8_t buffer[65536];
  gssize n;
  while ((n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr)) > 0) {
    body.insert(body.end(), buffer, buffer + n);
  }
  g_object_unref(stream);
  return body;
}

std::string fixed(double value, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

void print_report(const nlohmann::json& report) {
  const auto line = [](const char* name, const nlohmann::json& r, const char* unit, int digits) {
    const auto& spread = r["roundRatios"];
    std::cout << "  " << name << "greet " << fixed(r["greetMs"], digits) << unit << "   bare "
              << fixed(r["bareMs"], digits) << unit << "   ratio " << fixed(r["ratio"], 3)
              << "   (rounds min/median/max " << fixed(spread[0], 3) << " / " << fixed(spread[1], 3)
              << " / " << fixed(spread[2], 3) << ")\n";
  };
  std::cout << "IPC: greet through the bridge vs a bare custom-scheme POST, same page, same run\n";
  line("sequential:        ", report["sequential"], " ms/call", 4);
  line("1,000 concurrent:  ", report["concurrent"], " ms", 2);
  std::cout.flush();
}

void finish_result(WebKitURISchemeRequest* request) {
  const auto body = read_body(request);
  const auto report = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (!report.is_object() || report.value("ok", false) != true) {
    std::cerr << "ipc_bench: " << (report.is_object() ? report.value("error", "?") : "bad report")
              << "\n";
    std::_Exit(1);
  }
  print_report(report["result"]);
  std::_Exit(0);
}

// Answers at once: a fixed body, the headers the bridge reads, nothing looked at.
void answer_bare(WebKitURISchemeRequest* request, gpointer) {
  if (std::string_view(webkit_uri_scheme_request_get_path(request)) == "/result") {
    finish_result(request);
    return;
  }
  static GBytes* const kBody = g_bytes_new_static(kReply, sizeof kReply - 1);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(kBody);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(sizeof kReply - 1));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_set_content_type(headers, "application/json", nullptr);
  soup_message_headers_append(headers, "Hull-Response", "ok");
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "hull://localhost");
  soup_message_headers_append(headers, "Access-Control-Expose-Headers", "Hull-Response");
  // Lets the bench compare requests that carry headers of their own as well.
  if (std::string_view(webkit_uri_scheme_request_get_http_method(request)) == "OPTIONS") {
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
    soup_message_headers_append(headers, "Access-Control-Max-Age", "600");
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

class IpcBench final : public hull::Observer {
 public:
  explicit IpcBench(std::string script) : script_(std::move(script)) {}

  void attached(hull::Backend& backend) override {
    backend_ = &backend;
    WebKitWebContext* context = dynamic_cast<hull::gtk::GtkBackend&>(backend).web_context();
    webkit_web_context_register_uri_scheme(context, "bare", answer_bare, nullptr, nullptr);
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");
  }

  void page_loaded(std::string_view label) override {
    if (started_) return;
    started_ = true;
    backend_->evaluate_script(label, script_);
  }

 private:
  std::string script_;
  hull::Backend* backend_ = nullptr;
  bool started_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : IPC_BENCH_SCRIPT;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "ipc_bench: cannot read " << path << "\n";
    return 2;
  }
  std::ostringstream script;
  script << in.rdbuf();
  IpcBench bench(script.str());
  tallvik::run({.observer = &bench});
  return 1;
}
