/*
 * Runs HTTP requests on one kept easy handle, driven through a multi handle in a loop that works
 * the network, asks giveUp, waits and asks again. Options and headers are set before perform(), on
 * the thread that runs it; another thread only calls wakeUp(). That call just ends the wait, so
 * what giveUp looks at must be changed before it. The other functions start a network thread and
 * look into parsed addresses.
 */
#include "online_client/curl_transfer.h"

#include <pthread.h>

#include <csignal>

#include "cli/message_text.h"

namespace online_client {
namespace {

constexpr int kLongestPollMs = 250;

}  // namespace

void setUpCurl() {
    // A static local is initialised once even when several threads arrive together, so each
    // CurlTransfer can call this.
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)done;
}

std::thread networkThread(std::function<void()> body) {
    sigset_t blocked, was;
    sigfillset(&blocked);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) sigdelset(&blocked, fault);
    pthread_sigmask(SIG_BLOCK, &blocked, &was);
    // A new thread inherits its creator's mask, so the signals are blocked before it starts,
    // leaving no moment when one could reach it.
    std::thread thread(std::move(body));  // with the mask it was started under
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    return thread;
}

CurlTransfer::CurlTransfer() {
    setUpCurl();
    easy_ = curl_easy_init();
    multi_ = curl_multi_init();
    if (easy_ != nullptr) curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_);
}

CurlTransfer::~CurlTransfer() {
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
    if (easy_ != nullptr) curl_easy_cleanup(easy_);
    if (headers_ != nullptr) curl_slist_free_all(headers_);
}

bool CurlTransfer::setHeaders(const std::vector<std::string>& headers) {
    curl_slist* list = nullptr;
    for (const std::string& header : headers) {
        curl_slist* more = curl_slist_append(list, header.c_str());
        if (more == nullptr) {
            // A failed append leaves the old list to its owner. It is freed here, and the headers
            // set earlier stay in use.
            curl_slist_free_all(list);
            return false;
        }
        list = more;
    }
    if (easy_ != nullptr) curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, list);
    // Freed only after the handle has the new list: libcurl keeps the pointer and does not copy
    // the headers.
    if (headers_ != nullptr) curl_slist_free_all(headers_);
    headers_ = list;
    return true;
}

CURLcode CurlTransfer::perform(const std::function<bool()>& giveUp) {
    if (!ok()) return CURLE_FAILED_INIT;
    // Otherwise errorText() could show the message of an earlier request.
    error_[0] = '\0';
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) return CURLE_FAILED_INIT;
    // The result when either giveUp below breaks the loop; the other ways out set their own.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi_, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            // Stands if no finished message for this handle is found.
            result = CURLE_RECV_ERROR;
            while (CURLMsg* message = curl_multi_info_read(multi_, &left))
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) result = message->data.result;
            break;
        }
        if (giveUp()) break;
        // libcurl wakes sooner when its own time-outs are due.
        if (curl_multi_poll(multi_, nullptr, 0, kLongestPollMs, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (giveUp()) break;
    }
    // Done on every way out of the loop, since a handle still attached could not be added by the
    // next perform().
    curl_multi_remove_handle(multi_, easy_);
    return result;
}

void CurlTransfer::wakeUp() {
    if (multi_ != nullptr) curl_multi_wakeup(multi_);
}

std::string CurlTransfer::errorText(CURLcode code) const {
    return cli::escapeForMessage(error_[0] != '\0' ? error_ : curl_easy_strerror(code));
}

std::unique_ptr<char, CurlFree> urlPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return nullptr;
    return std::unique_ptr<char, CurlFree>(text);
}

std::string addressExtrasProblem(CURLU* url) {
    if (urlPart(url, CURLUPART_QUERY)) return "it has a query";
    if (urlPart(url, CURLUPART_FRAGMENT)) return "it has a fragment";
    if (urlPart(url, CURLUPART_USER)) return "it holds a user name";
    return {};
}

}  // namespace online_client
