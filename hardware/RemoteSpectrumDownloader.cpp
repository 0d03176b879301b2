#include "RemoteSpectrumDownloader.h"

#include "srvlib/SrvSpectrumReader.h"

#include <cstdlib>
#include <utility>

namespace {

int spectrumCallBackStub(int count, float* values, remote_rf_context*, void* user)
{
    auto* downloader = static_cast<RemoteSpectrumDownloader*>(user);
    if (downloader == nullptr || !downloader->queueLine(values, count)) {
        // A refused line is still ours to free.
        std::free(values);
        return downloader == nullptr ? 0 : 1;
    }
    return 1;
}

int spectrumContextCallBackStub(remote_rf_context* context, void* user)
{
    if (context == nullptr)
        return 0;
    if (user != nullptr)
        static_cast<RemoteSpectrumDownloader*>(user)->contextArrived(context);
    return 1;
}

} // namespace

RemoteSpectrumDownloader::RemoteSpectrumDownloader(SrvSource* source) : source(source) {}

RemoteSpectrumDownloader::~RemoteSpectrumDownloader()
{
    stopRefresh();
    wait();
}

bool RemoteSpectrumDownloader::queueLine(float* values, int count)
{
    return lines.enqueue(values, count, 0, nullptr) > 0;
}

void RemoteSpectrumDownloader::contextArrived(const remote_rf_context* context)
{
    contexts.post(*context);
}

void RemoteSpectrumDownloader::run()
{
    if (source == nullptr)
        return;
    // The stop flag is not cleared: a stop asked before the thread got here holds.
    done.store(false);
    reader = std::make_unique<SrvSpectrumReader>(source);
    reader->start(spectrumCallBackStub, this, spectrumContextCallBackStub, this);

    while (!stopRequested.load()) {
        int count = 0;
        auto* values = static_cast<float*>(lines.dequeue(&count, 0, nullptr, true));
        if (values == nullptr)
            continue;
        if (count > 0) {
            QVector<double> line(count);
            for (int i = 0; i < count; ++i)
                line[i] = values[i];
            newestLine.post(std::move(line));
        }
        std::free(values);
    }

    // Nothing may call back into this object once it reports being done.
    reader->requestStop();
    reader.reset();
    lines.flush();
    done.store(true);
    emit SIG_stopped();
}

void RemoteSpectrumDownloader::remoteCenterFreqChanged(const remote_rf_context* f)
{
    // Only the centre matters here: the station and the antenna are the receiver's.
    const RadioContextChanges changes = contextTracker.take(*f, 0.0, 0.0, 0.0f);
    if (changes.retune)
        emit SIG_newFrequency(changes.centre);
}
