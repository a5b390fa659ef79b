/*
 * Sends one document to a CUPS queue over a single connection. Connect opens the connection with
 * the timeout bound, and the queue, whether the default or the one given, is resolved and checked
 * by IPP requests on it. Then a job is created and one document started, and the caller streams
 * bytes through a writer that goes quiet after its first failure before the document is finished.
 * A failure after the job exists cancels it before PrintError is thrown, with CUPS's last error
 * text when there is one.
 */
#include "platform/print_job.h"

#include <cups/cups.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace platform {
namespace {

struct HttpClose {
  // Lets unique_ptr close the connection on every exit, by return or by exception.
  void operator()(http_t* http) const { httpClose(http); }
};
using HttpPtr = std::unique_ptr<http_t, HttpClose>;

struct OptionsFree {
  // cupsAddOption may reallocate the array and returns the new count. The destructor frees
  // whatever the two fields hold at scope exit, including when a later step throws.
  int count = 0;
  cups_option_t* options = nullptr;
  ~OptionsFree() { cupsFreeOptions(count, options); }
};

// CUPS's message for the last failed call; `fallback` when CUPS has none.
std::string CupsMessage(const std::string& fallback) {
  // Statuses above IPP_STATUS_OK_EVENTS_COMPLETE are errors; a missing or empty error text leaves
  // the fallback in place.
  if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
    const char* text = cupsLastErrorString();
    if (text != nullptr && *text != '\0') return text;
  }
  return fallback;
}

// The scheduler gave no answer within the bound: stop waiting.
int GiveUp(http_t*, void*) { return 0; }

HttpPtr Connect(const PrintJobOptions& options) {
  const int timeout_ms = static_cast<int>(options.timeout.count());
  // httpConnect2 watches `cancel`, which stays 0, so only the timeout ends a connection attempt.
  int cancel = 0;
  HttpPtr http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, timeout_ms, &cancel));
  if (!http) {
    // errno is read before CupsMessage and the string building call anything that could change it.
    const int error_number = errno;
    throw PrintError(CupsMessage(std::string("No se puede conectar con el servidor de impresión ") + cupsServer() +
                                 ": " + std::strerror(error_number)));
  }
  // GiveUp returns 0, so a request that gets no data within the timeout ends instead of waiting
  // another round.
  httpSetTimeout(http.get(), static_cast<double>(timeout_ms) / 1000.0, &GiveUp, nullptr);
  return http;
}

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDelete>;

// The scheduler's default destination, asked on `http` (the library's own
// lookups open connections of their own, which wait far longer).
std::string DefaultQueue(http_t* http) {
  // cupsDoRequest takes over and frees the request from ippNewRequest, and IppPtr owns the
  // response.
  IppPtr response(cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/"));
  ipp_attribute_t* name =
      response ? ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME) : nullptr;
  // cupsLastError is checked as well as the attribute, because a response can arrive carrying an
  // error status.
  if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE || name == nullptr) {
    throw PrintError(CupsMessage("No hay impresora predeterminada"));
  }
  return ippGetString(name, 0, nullptr);
}

void CheckQueue(http_t* http, const std::string& queue) {
  char uri[HTTP_MAX_URI];
  // HTTP_URI_CODING_ALL escapes reserved characters in the queue name.
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   queue.c_str());
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  IppPtr response(cupsDoRequest(http, request, "/"));
  // Only whether the request succeeded matters: a missing printer comes back as an error status,
  // whose text becomes the message.
  if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
    throw PrintError(CupsMessage("La impresora " + queue + " no existe"));
  }
}

}  // namespace

int SubmitPrintJob(const PrintJobOptions& options,
                   const std::function<void(const std::function<void(std::string_view)>&)>& write_document) {
  HttpPtr http = Connect(options);
  // The queue is looked up first: the scheduler's answer for a queue that
  // does not exist names the fault, a job sent to it would not.
  const std::string queue = options.queue.empty() ? DefaultQueue(http.get()) : options.queue;
  CheckQueue(http.get(), queue);
  OptionsFree job_options;
  // The copies option is sent only above 1; otherwise the job has no copies option at all.
  if (options.copies > 1) {
    job_options.count = cupsAddOption("copies", std::to_string(options.copies).c_str(), job_options.count,
                                      &job_options.options);
  }
  if (options.raw) job_options.count = cupsAddOption("raw", "true", job_options.count, &job_options.options);
  const int job_id =
      cupsCreateJob(http.get(), queue.c_str(), options.title.c_str(), job_options.count, job_options.options);
  if (job_id == 0) throw PrintError(CupsMessage("La impresora " + queue + " no acepta el trabajo"));

  const char* format = options.raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_PDF;
  // The final 1 marks this as the job's last document, so finishing it completes the job.
  if (cupsStartDocument(http.get(), queue.c_str(), job_id, options.title.c_str(), format, 1) !=
      HTTP_STATUS_CONTINUE) {
    const std::string message = CupsMessage("La impresora " + queue + " no acepta el documento");
    // The message is taken before cancelling, because cupsCancelJob2 makes a request of its own
    // and replaces the last error.
    cupsCancelJob2(http.get(), queue.c_str(), job_id, 0);
    throw PrintError(message);
  }
  bool failed = false;
  const auto write = [&](std::string_view bytes) {
    // After one failed write, later chunks are dropped; empty chunks are never sent.
    if (failed || bytes.empty()) return;
    if (cupsWriteRequestData(http.get(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) failed = true;
  };
  try {
    write_document(write);
  } catch (...) {
    // The open document request is ended first, then the job is cancelled, and the caller's own
    // exception is rethrown unchanged.
    cupsFinishDocument(http.get(), queue.c_str());
    cupsCancelJob2(http.get(), queue.c_str(), job_id, 0);
    throw;
  }
  const ipp_status_t status = cupsFinishDocument(http.get(), queue.c_str());
  // A failed write is reported only here, after the document request has been ended.
  if (failed || status > IPP_STATUS_OK_EVENTS_COMPLETE) {
    const std::string message = CupsMessage("No se pudo enviar el documento a la impresora " + queue);
    cupsCancelJob2(http.get(), queue.c_str(), job_id, 0);
    throw PrintError(message);
  }
  return job_id;
}

int SubmitPrintJob(const PrintJobOptions& options, std::string_view bytes) {
  // The lambda captures only the view. The bytes stay valid because this call does not return
  // before the whole job is sent.
  return SubmitPrintJob(options, [bytes](const std::function<void(std::string_view)>& write) { write(bytes); });
}

}  // namespace platform
