/*
 * Decodes the framed byte stream of one I/Q, spectrum or session transfer incrementally. feed
 * appends each arriving piece to a bounded buffer, and parseBuffered walks the frame parts in
 * order as each one becomes complete. The take functions read those parts into per-frame state and
 * into the shared remote_rf_context. Payloads become float samples, spectrum values or raw session
 * bytes and are handed to the StreamHandlers callbacks; a false result at any step ends the
 * transfer. The latest accepted format block scales every later formatted frame until another one
 * replaces it.
 */
#include "StreamFrameParser.h"

#include "PeerBounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const size_t kHeaderSize = 48;
const size_t kFormatSize = 24;
const size_t kBlockBSize = 16;
const size_t kTrailerSize = 42;

const int32_t kTypeIQ = 0;
const int32_t kTypeSpectrum = 5;
const int32_t kFormatInt16 = 4;
const int32_t kFormatInt8 = 5;

uint32_t readU32(const unsigned char* p)
{
    // Little-endian regardless of host order: byte 0 is the lowest, so the bytes 01 00 00 00 read
    // as 1.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int32_t readI32(const unsigned char* p)
{
    return int32_t(readU32(p));
}

int64_t readI64(const unsigned char* p)
{
    // Two little-endian words, the low one at p and the high one at p + 4.
    return int64_t(uint64_t(readU32(p)) | uint64_t(readU32(p + 4)) << 32);
}

float readFloat(const unsigned char* p)
{
    uint32_t bits = readU32(p);
    float value;
    // memcpy reinterprets the 32 bits as a float without breaking aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int16_t readI16(const unsigned char* p)
{
    return int16_t(uint16_t(p[0]) | uint16_t(p[1]) << 8);
}

} // namespace

StreamFrameParser::StreamFrameParser(StreamKind kind, const StreamHandlers& handlers)
    : m_kind(kind), m_handlers(handlers)
{
}

bool StreamFrameParser::feed(const char* data, size_t size)
{
    // Copies what fits, decodes, and repeats: every part is smaller than the
    // buffer, so each round leaves room for more.
    while (size > 0) {
        // n is smaller than size only when the buffer is nearly full; the rest of the piece is
        // copied in the next round, after decoded parts have been dropped.
        size_t n = std::min(size, kBufferSize - m_fill);
        // For example, 100 bytes into an empty parser grow the buffer to 100. A header takes 48
        // and 52 stay. A next piece of 60 then needs 112, so the buffer grows to max(112, 200) =
        // 200.
        if (m_buffer.size() < m_fill + n) {
            // Grows with what the stream holds back, doubling, up to kBufferSize.
            m_buffer.resize(std::min(kBufferSize, std::max(m_fill + n, 2 * m_buffer.size())));
        }
        std::memcpy(m_buffer.data() + m_fill, data, n);
        m_fill += n;
        data += n;
        size -= n;
        // A false result returns at once: the rest of the piece is not copied and the buffer is
        // not compacted.
        if (!parseBuffered())
            return false;
        // Keep only the incomplete part, at the start of the buffer.
        std::memmove(m_buffer.data(), m_buffer.data() + m_read, m_fill - m_read);
        m_fill -= m_read;
        m_read = 0;
    }
    return true;
}

size_t StreamFrameParser::partSize() const
{
    switch (m_part) {
    case Part::Header:
        return kHeaderSize;
    case Part::Format:
        return kFormatSize;
    case Part::BlockB:
        return kBlockBSize;
    case Part::Payload:
        return m_payloadLength;
    case Part::Trailer:
        return kTrailerSize;
    }
    // Reached only for a Part value outside the five named ones.
    return kHeaderSize;
}

bool StreamFrameParser::parseBuffered()
{
    // A zero-length payload counts as complete at once, so an empty spectrum line is taken in the
    // same pass as its block B.
    while (m_fill - m_read >= partSize()) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(m_buffer.data()) + m_read;
        // m_read moves past the part before the part is decoded; p stays valid because nothing in
        // this loop resizes the buffer.
        m_read += partSize();
        switch (m_part) {
        case Part::Header:
            if (!takeHeader(p))
                return false;
            m_part = m_frameHasFormat ? Part::Format : Part::BlockB;
            break;
        case Part::Format:
            takeFormat(p);
            m_part = Part::BlockB;
            break;
        case Part::BlockB:
            takeBlockB(p);
            m_part = Part::Payload;
            break;
        case Part::Payload:
            if (!takePayload(p))
                return false;
            // The payload is delivered before its trailer is read; only the session stream holds
            // its payload back until the trailer.
            if (m_frameHasTrailer)
                m_part = Part::Trailer;
            else if (!endOfFrame())
                return false;
            break;
        case Part::Trailer:
            if (!takeTrailer(p) || !endOfFrame())
                return false;
            break;
        }
    }
    return true;
}

bool StreamFrameParser::takeHeader(const unsigned char* p)
{
    // Offsets: type at 0, format and trailer flags at 20 and 24, magic at 28, payload length at
    // 44. All are read first, then checked, magic first.
    m_type = readI32(p);
    m_frameHasFormat = readI32(p + 20) != 0;
    m_frameHasTrailer = readI32(p + 24) != 0;
    int32_t magic = readI32(p + 28);
    m_payloadLength = readU32(p + 44);
    if (magic != kMagic)
        return false;
    if (m_kind == StreamKind::Spectrum && m_type != kTypeSpectrum)
        return false;
    if (m_payloadLength > kMaxPartSize) {
        std::fprintf(stderr, "stream_data error: frame payload of %u bytes refused\n", m_payloadLength);
        return false;
    }
    if (m_kind == StreamKind::IQ && m_type == kTypeIQ && m_payloadLength == 0)
        return false; // an empty sample frame; an empty spectrum line is delivered as one
    // The I/Q and session streams copy header words 8 and 9 into the context; a spectrum stream
    // leaves them as they were.
    if (m_kind != StreamKind::Spectrum) {
        m_context.headerWord8 = readI32(p + 32);
        m_context.headerWord9 = readI32(p + 36);
    }
    return true;
}

void StreamFrameParser::takeFormat(const unsigned char* p)
{
    // Offsets: sample format at 12, scale min and max at 16 and 20. Both limits must be finite or
    // the whole block is ignored, so a half-valid block never mixes with the previous one.
    const float min = readFloat(p + 16);
    const float max = readFloat(p + 20);
    m_formatRefused = !std::isfinite(min) || !std::isfinite(max);
    if (m_formatRefused) {
        if (!m_formatRefusalLogged)
            std::fprintf(stderr, "stream_data error: format blocks whose scale is not finite are refused\n");
        m_formatRefusalLogged = true;
        return;
    }
    // The format is taken only once the scale has passed, so a refused block changes nothing that
    // later frames read.
    m_sampleFormat = readI32(p + 12);
    m_min = min;
    m_max = max;
}

void StreamFrameParser::takeBlockB(const unsigned char* p)
{
    // A 32-bit value at 0 and a 64-bit value at 4, read bytewise since the offset is unaligned.
    m_context.blockValue32 = readI32(p);
    m_context.blockValue64 = readI64(p + 4);
}

bool StreamFrameParser::takePayload(const unsigned char* p)
{
    switch (m_kind) {
    case StreamKind::IQ:
        if (m_type == kTypeIQ)
            return deliverIQ(p);
        // A frame of another type on the I/Q stream is skipped and the transfer goes on; the pace
        // only limits how often that is printed.
        if (m_unexpectedLines.arrive(steadyClockMs()))
            std::printf("%s received un-expected data block of type : %ld%s\n", "stream_data", long(m_type),
                        sinceTheLineBefore(m_unexpectedLines).c_str());
        return true;
    case StreamKind::Spectrum:
        return deliverSpectrum(p);
    case StreamKind::Session:
        if (m_frameHasTrailer) {
            // Copied out because the buffer is compacted after this pass, and the trailer may
            // arrive in a later piece.
            m_sessionPayload.assign(reinterpret_cast<const char*>(p), m_payloadLength);
            m_sessionPending = true;
            return true;
        }
        return deliverSession(reinterpret_cast<const char*>(p), m_payloadLength);
    }
    return false;
}

bool StreamFrameParser::deliverIQ(const unsigned char* p)
{
    // A float pair is two 4-byte floats, while int16 and int8 pairs take 4 and 2 bytes. For
    // example, a 20-byte float frame gives 2 samples and its last 4 bytes are dropped.
    size_t pairSize = 8;
    if (m_frameHasFormat) {
        if (m_formatRefused)
            return true; // delivers nothing, as an unknown format
        if (m_sampleFormat == kFormatInt16)
            pairSize = 4;
        else if (m_sampleFormat == kFormatInt8)
            pairSize = 2;
        else
            return true; // an unknown sample format delivers nothing
    }
    size_t count = m_payloadLength / pairSize;
    // Float pairs too short for one sample end the transfer; a formatted frame
    // that short is handed on without samples, and the stream goes on.
    if (count == 0 && !m_frameHasFormat)
        return false;
    // At least one sample's room: an empty block still gets an array of its own.
    auto* samples = static_cast<std::complex<float>*>(
        std::malloc(std::max<size_t>(count, 1) * sizeof(std::complex<float>)));
    if (samples == nullptr)
        return false;

    if (!m_frameHasFormat) {
        std::memcpy(samples, p, count * sizeof(std::complex<float>));
    } else {
        // Normalised pairs: the magnitude is mapped onto [min, max], the phase kept.
        double scale = pairSize == 4 ? 32767.0 : 127.0;
        for (size_t i = 0; i < count; ++i) {
            double a, b;
            if (pairSize == 4) {
                a = readI16(p + 4 * i) / scale;
                b = readI16(p + 4 * i + 2) / scale;
            } else {
                a = int8_t(p[2 * i]) / scale;
                b = int8_t(p[2 * i + 1]) / scale;
            }
            // Example: the int16 pair (32767, 0) with min 0 and max 2 gives a = 1, b = 0,
            // magnitude 2 and phase 0, so the sample is (2, 0). The pair (0, 0) gives magnitude
            // min at phase 0.
            double magnitude = m_min + std::hypot(a, b) * (m_max - m_min);
            double phase = std::atan2(b, a);
            samples[i] =
                std::complex<float>(float(magnitude * std::cos(phase)), float(magnitude * std::sin(phase)));
        }
    }
    // A finite scale may still overflow; float pairs come as they were sent.
    zeroNonFinite(reinterpret_cast<float*>(samples), 2 * count);
    // Without an I/Q handler the array is freed here; after a call to the handler this code does
    // not free it.
    if (m_handlers.iq == nullptr) {
        std::free(samples);
        return true;
    }
    // A handler result of 0 or less ends the transfer.
    return m_handlers.iq(int(count), samples, &m_context, m_handlers.iqUser) > 0;
}

void StreamFrameParser::zeroNonFinite(float* values, size_t count)
{
    // The count is kept for the parser's life, so the line is printed only when the count first
    // leaves 0.
    const uint64_t before = m_nonFiniteValues;
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            values[i] = 0.0f;
            ++m_nonFiniteValues;
        }
    }
    if (before == 0 && m_nonFiniteValues > 0)
        std::fprintf(stderr, "stream_data error: values that are not finite numbers are replaced by 0\n");
}

bool StreamFrameParser::deliverSpectrum(const unsigned char* p)
{
    // A spectrum frame with a refused format is dropped without ending the transfer. A frame
    // without a format block uses the last accepted scale, which is 0 to 0 before any block
    // arrives.
    if (m_frameHasFormat && m_formatRefused)
        return true;
    // At least one value's room: an empty line still gets an array of its own.
    float* values = static_cast<float*>(std::malloc(std::max<size_t>(m_payloadLength, 1) * sizeof(float)));
    if (values == nullptr)
        return false;
    for (uint32_t i = 0; i < m_payloadLength; ++i)
        values[i] = m_min + float(p[i] / 255.0 * (m_max - m_min));
    zeroNonFinite(values, m_payloadLength);
    if (m_handlers.spectrum == nullptr) {
        std::free(values);
        return true;
    }
    return m_handlers.spectrum(int(m_payloadLength), values, nullptr, m_handlers.spectrumUser) > 0;
}

bool StreamFrameParser::deliverSession(const char* payload, size_t length)
{
    // Without a session handler, frames are consumed and the transfer goes on.
    if (m_handlers.session == nullptr)
        return true;
    return m_handlers.session(m_type, payload, length, m_handlers.sessionUser) > 0;
}

bool StreamFrameParser::takeTrailer(const unsigned char* p)
{
    // Offsets: marker at 0, centre at 8, rate at 16, longitude, latitude, reserved and azimuth at
    // 20 to 32, spare from 36.
    const int64_t centre = readI64(p + 8);
    const uint32_t rate = readU32(p + 16);
    // A rate of 0 means "not known". The session stream's trailers carry no radio.
    if (m_kind != StreamKind::Session && (!isServerFrequency(centre) || (rate != 0 && !isServerRate(rate)))) {
        if (!m_trailerRefused)
            std::fprintf(stderr,
                         "stream_data error: a trailer whose centre or rate is out of range is ignored\n");
        m_trailerRefused = true;
        // An out-of-range trailer leaves the whole context as it was, and the frame still
        // completes.
        return true;
    }
    // The previous marker is kept so that the context callback runs only when the marker changes.
    int64_t previousMarker = m_context.marker;
    m_context.marker = readI64(p);
    m_context.rx_center = centre;
    m_context.rate = float(rate);
    m_context.longitude = readFloat(p + 20);
    m_context.latitude = readFloat(p + 24);
    m_context.reserved = readFloat(p + 28);
    m_context.azimuth = readFloat(p + 32);
    std::memcpy(m_context.spare, p + 36, sizeof m_context.spare);

    if (m_kind == StreamKind::Session) {
        // The held payload is delivered now that its trailer has been read; the trailer's values
        // have already replaced the context.
        bool ok = !m_sessionPending || deliverSession(m_sessionPayload.data(), m_sessionPayload.size());
        m_sessionPending = false;
        m_sessionPayload.clear();
        return ok;
    }
    // A context handler that returns 0 or less is dropped for the rest of this parser's life
    // instead of ending the transfer.
    if (m_context.marker != previousMarker && m_handlers.context != nullptr &&
        m_handlers.context(&m_context, m_handlers.contextUser) <= 0)
        m_handlers.context = nullptr;
    return true;
}

bool StreamFrameParser::endOfFrame()
{
    // Reset first, so the next part read is a header even if the stop check ends the transfer.
    m_part = Part::Header;
    return m_handlers.stopRequested == nullptr || !m_handlers.stopRequested(m_handlers.stopUser);
}
