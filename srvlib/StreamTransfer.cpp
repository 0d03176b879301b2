/*
 * Runs one long HTTP transfer with libcurl and feeds every piece to a StreamFrameParser. It ends
 * when the server ends it, the parser refuses, a stop is requested or the server falls silent. The
 * write callback checks the stop and the status before feeding, and the progress callback, called
 * even when no data arrives, applies the stop and the silence bound. The bounds are process-wide
 * atomics read once as each transfer starts; failures are printed afterwards in the wording of
 * each stream kind.
 */
#include "StreamTransfer.h"

#include "CurlGlobal.h"
#include "SrvHttpClient.h"
#include "StreamFrameParser.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <pthread.h>

namespace {

using Clock = std::chrono::steady_clock;

// Changed by setStreamSilenceBoundsMs from any thread; a running transfer keeps the bound it read
// at its start.
std::atomic<int> sessionSilenceBoundMs{kSessionSilenceBoundMs};
std::atomic<int> iqSilenceBoundMs{kIQSilenceBoundMs};

// Both callbacks run on the transfer's thread.
struct TransferState
{
    CURL* curl;
    StreamFrameParser* parser;
    StreamStopCheck stop;
    int silenceBoundMs; // 0: none
    Clock::time_point lastData{}; // set as the transfer starts
    bool silent = false; // ended by its silence bound
};

size_t streamWriteCallback(char* piece, size_t size, size_t count, void* user)
{
    TransferState* state = static_cast<TransferState*>(user);
    // Set before the stop check, so any piece, even a refused one, counts as data for the silence
    // bound.
    state->lastData = Clock::now();
    if (state->stop())
        return 0;
    // An error page is not a frame stream.
    long status = 0;
    curl_easy_getinfo(state->curl, CURLINFO_RESPONSE_CODE, &status);
    // Returning 0, less than the size given, makes libcurl end the transfer with a write error.
    if (status != 200)
        return 0;
    return state->parser->feed(piece, size * count) ? size * count : 0;
}

// Called by libcurl also while no data arrives, so that neither a stop nor a
// server gone silent waits for the server to send something.
int streamProgressCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    TransferState* state = static_cast<TransferState*>(user);
    if (state->stop())
        return 1;
    if (state->silenceBoundMs > 0 &&
        Clock::now() - state->lastData > std::chrono::milliseconds(state->silenceBoundMs))
        state->silent = true;
    // Once set, silent stays set, so every later call keeps aborting.
    return state->silent ? 1 : 0;
}

// A transfer that failed (not one that was asked to stop). The I/Q thread
// names the base URL and repeats the error text; the other two name the path.
void reportTransferError(StreamKind kind, const char* threadName, const std::string& path,
                         const std::string& baseUrl, const char* errorText)
{
    if (kind == StreamKind::IQ) {
        std::fprintf(stderr, "error[%s]: unable to request stream from %s @ %s:\n", threadName, path.c_str(),
                     baseUrl.c_str());
        std::fprintf(stderr, "[%s] : %s\n", threadName, errorText);
        std::fprintf(stderr, "%s\n", errorText);
    } else {
        std::fprintf(stderr, "error[%s]: unable to request stream from %s:\n", threadName, path.c_str());
        std::fprintf(stderr, "[%s] : %s\n", threadName, errorText);
    }
}

} // namespace

int streamSilenceBoundMs(StreamKind kind)
{
    switch (kind) {
    case StreamKind::Session:
        return sessionSilenceBoundMs.load();
    case StreamKind::IQ:
        return iqSilenceBoundMs.load();
    case StreamKind::Spectrum:
        break;
    }
    // 0 means no silence bound, which is what the spectrum stream gets.
    return 0;
}

void setStreamSilenceBoundsMs(int sessionMs, int iqMs)
{
    sessionSilenceBoundMs.store(sessionMs);
    iqSilenceBoundMs.store(iqMs);
}

void nameCurrentThread(const char* name)
{
    char shortName[16];
    // Linux thread names hold 15 characters and a NUL, so "srvstream_thread" is cut to
    // "srvstream_threa" rather than refused.
    std::snprintf(shortName, sizeof shortName, "%s", name);
    pthread_setname_np(pthread_self(), shortName);
}

bool runStreamTransfer(SrvHttpClient& client, const std::string& path, bool sealed, StreamFrameParser& parser,
                       StreamStopCheck stop, const char* threadName)
{
    const StreamKind kind = parser.kind();
    ensureCurlGlobalInit();
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        if (kind == StreamKind::IQ)
            std::fprintf(stderr, "%s\n", curl_easy_strerror(CURLE_OK));
        return false;
    }

    std::string url = client.baseUrl();
    char* token = nullptr;
    if (sealed) {
        // The sealed token is sent as the POST body while the URL stays the base URL; the token is
        // freed with std::free after the transfer.
        token = client.sealedToken(path.c_str(), int(path.size()));
        if (token == nullptr) {
            curl_easy_cleanup(curl);
            return false;
        }
    } else {
        url += "/" + path;
        if (url.size() > SrvHttpClient::kMaxUrlLength) {
            std::fprintf(stderr, "error[%s]: stream URL too long for %s\n", threadName, path.c_str());
            curl_easy_cleanup(curl);
            return false;
        }
    }

    // The silence bound is read once here and holds for the whole transfer.
    TransferState state{curl, &parser, stop, streamSilenceBoundMs(kind)};
    char errorText[CURL_ERROR_SIZE] = "";
    curl_slist* headers = setCommonTransferOptions(curl, kMaxStreamRedirects, errorText);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (token != nullptr)
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, token);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, streamWriteCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, streamProgressCallback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kStreamConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPIDLE, kStreamKeepAliveIdleSeconds);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPINTVL, kStreamKeepAliveIntervalSeconds);

    // The silence clock starts just before perform.
    state.lastData = Clock::now();
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    // The status is read before cleanup, while the handle is still valid; 0 means no response
    // arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    std::free(token);

    // The write callback refuses an error page, so for the spectrum and session
    // streams it ends as a failed transfer; the I/Q thread names the status.
    const bool refused = status != 0 && status != 200;
    if (refused && kind == StreamKind::IQ) {
        std::fprintf(stderr, "error: server responded with code %ld\n", status);
        std::fprintf(stderr, "%s\n", curl_easy_strerror(CURLE_OK));
        return false;
    }
    // Silence is checked first: its abort also leaves code other than CURLE_OK, but the silence
    // text replaces libcurl's.
    if (state.silent) {
        const std::string silence =
            "no data from the server for " + std::to_string(state.silenceBoundMs) + " ms";
        reportTransferError(kind, threadName, path, client.baseUrl(), silence.c_str());
    } else if (code != CURLE_OK && !stop()) {
        reportTransferError(kind, threadName, path, client.baseUrl(),
                            errorText[0] != '\0' ? errorText : curl_easy_strerror(code));
    }
    // A silent or stopped transfer returns false, since both abort with a code other than
    // CURLE_OK.
    return code == CURLE_OK && !refused;
}
