// The stream frame parser fed directly, without HTTP: frames cut anywhere,
// sample formats, trailers and the inputs that must end a transfer.
#include "tests/fixtures/fakeserver/FrameBuilder.h"

#include "srvlib/StreamFrameParser.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace fakeserver;

namespace {

// Records everything the parser delivers; answers with the configured results.
struct Recorder
{
    std::vector<std::vector<std::complex<float>>> iq;
    std::vector<std::vector<float>> spectra;
    std::vector<remote_rf_context> contexts;
    std::vector<std::pair<int32_t, std::string>> session;
    int iqResult = 1;
    int contextResult = 1;
    bool stop = false;

    // Copies the count samples into iq and then releases the buffer with std::free, so each I/Q
    // buffer the parser hands over is freed here by the recorder, and the copy is what the tests
    // inspect.
    static int onIQ(int count, std::complex<float>* samples, remote_rf_context*, void* user)
    {
        auto* self = static_cast<Recorder*>(user);
        self->iq.emplace_back(samples, samples + count);
        std::free(samples);
        return self->iqResult;
    }
    // No test here expects a context with a spectrum line: it comes only through onContext, so a
    // non-null pointer fails the test that fed the line.
    static int onSpectrum(int count, float* values, remote_rf_context* context, void* user)
    {
        EXPECT_EQ(context, nullptr);
        static_cast<Recorder*>(user)->spectra.emplace_back(values, values + count);
        std::free(values);
        return 1;
    }
    // Stores a copy of the context, so later changes the parser makes to its own context do not
    // alter what was recorded; the return value lets a test refuse the context.
    static int onContext(remote_rf_context* context, void* user)
    {
        auto* self = static_cast<Recorder*>(user);
        self->contexts.push_back(*context);
        return self->contextResult;
    }
    // The payload is built from its explicit length, so an empty payload (sessionFrame("")) is
    // recorded as an empty string next to its type.
    static int onSession(int32_t type, const char* payload, size_t length, void* user)
    {
        static_cast<Recorder*>(user)->session.emplace_back(type, std::string(payload, length));
        return 1;
    }
    static bool onStopCheck(void* user) { return static_cast<Recorder*>(user)->stop; }

    // Every callback gets this recorder as its user pointer, so the recorder must outlive the
    // parser built from these handlers; each test declares its Recorder before its parser for that
    // reason.
    StreamHandlers handlers()
    {
        StreamHandlers h;
        h.iq = onIQ;
        h.iqUser = this;
        h.spectrum = onSpectrum;
        h.spectrumUser = this;
        h.context = onContext;
        h.contextUser = this;
        h.session = onSession;
        h.sessionUser = this;
        h.stopRequested = onStopCheck;
        h.stopUser = this;
        return h;
    }
};

// Feeds the pieces in order; false as soon as the parser ends the transfer.
bool feedAll(StreamFrameParser& parser, const std::vector<std::string>& pieces)
{
    // Stops at the first piece the parser refuses, so the pieces after it are never fed and the
    // callbacks seen are those up to that point.
    for (const std::string& piece : pieces)
        if (!parser.feed(piece.data(), piece.size()))
            return false;
    return true;
}

// Takes the fields by value and returns the changed copy; rate, position and azimuth are fixed so
// expectMixedResult and the range test can check them, while marker and centre vary per call.
FrameFields withTrailer(FrameFields fields, int64_t marker, int64_t centre)
{
    fields.hasTrailer = true;
    fields.trailer.marker = marker;
    fields.trailer.centerHz = centre;
    fields.trailer.rate = 2048000;
    fields.trailer.longitude = -1.5f;
    fields.trailer.latitude = 48.25f;
    fields.trailer.azimuth = 123.0f;
    return fields;
}

// A stream exercising every part: formats, trailers, an unexpected type.
std::string mixedIQStream()
{
    // No format block, so the payload is read as float pairs; the frame has no trailer, so it
    // delivers samples but no context.
    FrameFields floats;
    floats.payload = floatPairs({{1.0f, 0.0f}, {0.5f, -0.25f}});
    floats.word8 = 11;
    floats.word9 = 12;
    // Format 4 with the scale 0 to 2: expectMixedResult expects (32767, 0) to come out as (2, 0)
    // and (0, -32767) as (0, -2).
    FrameFields int16 = withTrailer(FrameFields(), 1, 145800000);
    int16.hasFormat = true;
    int16.sampleFormat = 4;
    int16.min = 0.0f;
    int16.max = 2.0f;
    int16.payload = int16Pairs({{32767, 0}, {0, -32767}});
    // Type 3 is not an I/Q frame: the parser prints one line to stdout and goes on, which the
    // first test checks word for word.
    FrameFields other;
    other.type = 3;
    other.payload = "ignored";
    // A centre of 3 GHz does not fit in 32 bits, so this frame checks that the centre is carried
    // as a 64-bit value into the context.
    FrameFields int8 = withTrailer(FrameFields(), 2, 3000000000LL);
    int8.hasFormat = true;
    int8.sampleFormat = 5;
    int8.min = 0.5f;
    int8.max = 1.0f;
    int8.blockValue32 = 7;
    int8.blockValue64 = 1LL << 40;
    int8.payload = int8Pairs({{127, 0}, {0, 0}});
    // Four frames, three of which deliver samples and two of which carry trailers with different
    // markers, giving three I/Q blocks and two contexts.
    return buildFrame(floats) + buildFrame(int16) + buildFrame(other) + buildFrame(int8);
}

// The expected outcome of mixedIQStream whatever way it was cut: three sample blocks in frame
// order and the two trailers' contexts.
void expectMixedResult(const Recorder& r)
{
    ASSERT_EQ(r.iq.size(), 3u);
    EXPECT_EQ(r.iq[0], (std::vector<std::complex<float>>{{1.0f, 0.0f}, {0.5f, -0.25f}}));
    ASSERT_EQ(r.iq[1].size(), 2u);
    EXPECT_NEAR(r.iq[1][0].real(), 2.0f, 1e-6);
    EXPECT_NEAR(r.iq[1][0].imag(), 0.0f, 1e-6);
    EXPECT_NEAR(r.iq[1][1].real(), 0.0f, 1e-6);
    EXPECT_NEAR(r.iq[1][1].imag(), -2.0f, 1e-6);
    ASSERT_EQ(r.iq[2].size(), 2u);
    EXPECT_NEAR(r.iq[2][0].real(), 1.0f, 1e-6);
    EXPECT_NEAR(r.iq[2][1].real(), 0.5f, 1e-6); // (0, 0) gives (min, 0)
    EXPECT_NEAR(r.iq[2][1].imag(), 0.0f, 1e-6);
    ASSERT_EQ(r.contexts.size(), 2u);
    EXPECT_EQ(r.contexts[0].rx_center, 145800000);
    EXPECT_EQ(r.contexts[1].marker, 2);
    EXPECT_EQ(r.contexts[1].rx_center, 3000000000LL); // beyond 2^31 Hz
    EXPECT_FLOAT_EQ(r.contexts[1].rate, 2048000.0f);
    EXPECT_FLOAT_EQ(r.contexts[1].longitude, -1.5f);
    EXPECT_FLOAT_EQ(r.contexts[1].latitude, 48.25f);
    EXPECT_FLOAT_EQ(r.contexts[1].azimuth, 123.0f);
    EXPECT_EQ(r.contexts[1].blockValue32, 7);
    EXPECT_EQ(r.contexts[1].blockValue64, 1LL << 40);
    // The int8 frame sets no header word 8, and its context reports 0 for it.
    EXPECT_EQ(r.contexts[1].headerWord8, 0);
}

} // namespace

TEST(FrameParser, PiecesCutAnywhereGiveTheSameResult)
{
    const std::string stream = mixedIQStream();
    std::vector<std::vector<std::string>> splits;
    // The whole stream in one piece, then one byte per piece, then three cuts sliding over the
    // first 60 bytes so every header field gets split somewhere.
    splits.push_back({stream});
    splits.push_back(splitEvery(stream, 1));
    for (size_t cut = 1; cut < 60; ++cut)
        splits.push_back(splitAt(stream, {cut, cut + 48, cut + 100}));
    // A fixed seed makes the random cuts the same on each run, so a failing split can be
    // reproduced.
    std::mt19937 random(1234);
    for (int round = 0; round < 50; ++round) {
        std::vector<size_t> offsets;
        // Pieces of 1 to 40 bytes, 50 rounds of them.
        for (size_t at = 0; at < stream.size(); at += 1 + random() % 40)
            offsets.push_back(at);
        splits.push_back(splitAt(stream, offsets));
    }
    for (const auto& pieces : splits) {
        Recorder r;
        StreamFrameParser parser(StreamKind::IQ, r.handlers());
        // The type-3 frame prints to stdout, so the output is captured per split and must be
        // exactly that one line.
        testing::internal::CaptureStdout();
        ASSERT_TRUE(feedAll(parser, pieces));
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "stream_data received un-expected data block of type : 3\n");
        expectMixedResult(r);
        // Ends at the first split that failed, so one bad split does not flood the output with the
        // same failures.
        if (HasFailure())
            return;
    }
}

// The same 8000 bytes give 1000 float pairs of 8 bytes, 2000 int16 pairs (format 4, 4 bytes) or
// 4000 int8 pairs (format 5, 2 bytes).
TEST(FrameParser, SampleCountFollowsTheFormatOfThisFrame)
{
    struct Case
    {
        bool hasFormat;
        int32_t format;
        size_t payloadBytes;
        std::vector<size_t> delivered; // sample counts of the callbacks for this frame
    };
    const Case cases[] = {
        {false, 0, 8000, {1000}},
        {true, 4, 8000, {2000}},
        {true, 5, 8000, {4000}},
        {true, 6, 8000, {}}, // an unknown format delivers nothing
        // Formatted and shorter than one pair: handed on empty, the transfer goes on.
        {true, 4, 1, {0}},
        {true, 4, 3, {0}},
        {true, 5, 1, {0}},
    };
    for (const Case& c : cases) {
        FrameFields fields;
        fields.hasFormat = c.hasFormat;
        fields.sampleFormat = c.format;
        // A finite scale, since a format block whose scale is not finite is refused along with its
        // frame.
        fields.max = 1.0f;
        fields.payload = std::string(c.payloadBytes, '\0');
        // A float-pair frame follows each case to show that the format of one frame does not carry
        // over to the next.
        std::string frames = buildFrame(fields) + iqFrame({{1.0f, 2.0f}});
        Recorder r;
        StreamFrameParser parser(StreamKind::IQ, r.handlers());
        EXPECT_TRUE(parser.feed(frames.data(), frames.size())) << c.format << " " << c.payloadBytes;
        std::vector<size_t> counts;
        for (const auto& block : r.iq)
            counts.push_back(block.size());
        std::vector<size_t> expected = c.delivered;
        expected.push_back(1); // the next frame, without format block, is float pairs again
        EXPECT_EQ(counts, expected) << c.format << " " << c.payloadBytes;
    }
}

// Markers 0, 5, 5, 6 give callbacks only for 5 (centre 2) and 6 (centre 4): the first frame's
// marker 0 raises none, so it matches the marker the parser starts with.
TEST(FrameParser, ContextCallbackOnlyWhenTheMarkerChanges)
{
    FrameFields base;
    base.payload = floatPairs({{0.0f, 0.0f}});
    std::string stream = buildFrame(withTrailer(base, 0, 1)) + buildFrame(withTrailer(base, 5, 2)) +
                         buildFrame(withTrailer(base, 5, 3)) + buildFrame(withTrailer(base, 6, 4));
    Recorder r;
    StreamFrameParser parser(StreamKind::IQ, r.handlers());
    ASSERT_TRUE(parser.feed(stream.data(), stream.size()));
    ASSERT_EQ(r.contexts.size(), 2u);
    EXPECT_EQ(r.contexts[0].rx_center, 2);
    EXPECT_EQ(r.contexts[1].rx_center, 4);
    EXPECT_EQ(parser.context().rx_center, 4);
}

// With two marker changes but the first context refused, only one context callback is made, while
// both frames still deliver their samples.
TEST(FrameParser, ContextCallbackRefusingIsDroppedAndTheStreamGoesOn)
{
    FrameFields base;
    base.payload = floatPairs({{0.0f, 0.0f}});
    std::string stream = buildFrame(withTrailer(base, 1, 1)) + buildFrame(withTrailer(base, 2, 2));
    Recorder r;
    r.contextResult = 0;
    StreamFrameParser parser(StreamKind::IQ, r.handlers());
    ASSERT_TRUE(parser.feed(stream.data(), stream.size()));
    EXPECT_EQ(r.contexts.size(), 1u);
    EXPECT_EQ(r.iq.size(), 2u);
}

// A server's trailer is a radio context only within the ranges a server may
// report: outside them it is ignored and the context stays as it was.
TEST(FrameParser, TrailersOutsideTheServerRangesAreIgnored)
{
    // Taken means a centre from 0 to 1 THz and a rate of 0 or from 1 kS/s to 1 GS/s; each case
    // probes one side of a bound.
    struct Case
    {
        const char* what;
        int64_t centre;
        uint32_t rate;
        bool taken;
    };
    const Case cases[] = {
        {"centre 0", 0, 48000, true},
        {"centre 1 THz", 1000000000000LL, 48000, true},
        {"rate not known", 145800000, 0, true},
        {"rate 1 kS/s", 145800000, 1000, true},
        {"rate 1 GS/s", 145800000, 1000000000, true},
        {"negative centre", -1, 48000, false},
        {"centre beyond 1 THz", 1000000000001LL, 48000, false},
        {"largest centre", std::numeric_limits<int64_t>::max(), 48000, false},
        {"smallest centre", std::numeric_limits<int64_t>::min(), 48000, false},
        {"rate below 1 kS/s", 145800000, 999, false},
        {"rate beyond 1 GS/s", 145800000, 4000000000u, false},
    };
    for (const Case& c : cases) {
        FrameFields base;
        base.payload = floatPairs({{0.0f, 0.0f}});
        // A first frame with marker 1 sets a known context; the second, with marker 2, carries the
        // value under test.
        FrameFields hostile = withTrailer(base, 2, c.centre);
        hostile.trailer.rate = c.rate;
        const std::string stream = buildFrame(withTrailer(base, 1, 145000000)) + buildFrame(hostile);
        Recorder r;
        StreamFrameParser parser(StreamKind::IQ, r.handlers());
        ASSERT_TRUE(parser.feed(stream.data(), stream.size())) << c.what;
        EXPECT_EQ(r.iq.size(), 2u) << c.what; // the samples still come
        if (c.taken) {
            ASSERT_EQ(r.contexts.size(), 2u) << c.what;
            EXPECT_EQ(parser.context().rx_center, c.centre) << c.what;
            // The rate is checked as a float, as the context holds it.
            EXPECT_EQ(parser.context().rate, float(c.rate)) << c.what;
        } else {
            EXPECT_EQ(r.contexts.size(), 1u) << c.what;
            EXPECT_EQ(parser.context().marker, 1) << c.what;
            EXPECT_EQ(parser.context().rx_center, 145000000) << c.what;
            // 2048000 is the rate withTrailer gave the first frame, left in place when the second
            // trailer is ignored.
            EXPECT_EQ(parser.context().rate, 2048000.0f) << c.what;
        }
    }
}

// No value that is not a finite number reaches a callback: float pairs as sent,
// and scaled pairs whose finite scale still overflows, become 0 and are counted.
TEST(FrameParser, SampleValuesThatAreNotFiniteBecomeZero)
{
    // The first frame sends NaN and infinity in all four places; its finite values must come
    // through as sent.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    FrameFields overflowing;
    overflowing.hasFormat = true;
    overflowing.sampleFormat = 4;
    overflowing.min = -3e38f;
    overflowing.max = 3e38f; // max - min is beyond a float
    overflowing.payload = int16Pairs({{32767, 0}, {0, 0}});
    const std::string stream =
        iqFrame({{nan, 1.0f}, {0.5f, inf}, {-inf, -nan}, {0.25f, -0.25f}}) + buildFrame(overflowing);
    Recorder r;
    StreamFrameParser parser(StreamKind::IQ, r.handlers());
    ASSERT_TRUE(parser.feed(stream.data(), stream.size()));
    ASSERT_EQ(r.iq.size(), 2u);
    EXPECT_EQ(r.iq[0],
              (std::vector<std::complex<float>>{{0.0f, 1.0f}, {0.5f, 0.0f}, {0.0f, 0.0f}, {0.25f, -0.25f}}));
    ASSERT_EQ(r.iq[1].size(), 2u);
    for (const std::complex<float>& sample : r.iq[1])
        EXPECT_TRUE(std::isfinite(sample.real()) && std::isfinite(sample.imag())) << sample;
    // The first frame has four non-finite values and the scaled frame adds at least one; 8 allows
    // all four of its values to overflow.
    EXPECT_GE(parser.nonFiniteValues(), 5u);
    EXPECT_LE(parser.nonFiniteValues(), 8u);
}

// A format block whose scale is not finite is refused with its frame; the
// scale in force stays the last sound one, for samples and spectrum lines.
TEST(FrameParser, AFormatBlockWithoutAFiniteScaleIsRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each pair has one bound that is NaN or infinite and the other finite.
    const std::pair<float, float> scales[] = {{nan, 1.0f}, {0.0f, nan}, {-inf, 1.0f}, {0.0f, inf}};
    for (const auto& scale : scales) {
        FrameFields bad;
        bad.hasFormat = true;
        bad.sampleFormat = 4;
        bad.min = scale.first;
        bad.max = scale.second;
        bad.payload = int16Pairs({{32767, 0}});
        // The same frame with the finite scale 0 to 2; only it delivers, and 32767 gives 2.0.
        FrameFields good = bad;
        good.min = 0.0f;
        good.max = 2.0f;
        Recorder r;
        StreamFrameParser parser(StreamKind::IQ, r.handlers());
        const std::string stream = buildFrame(bad) + buildFrame(good);
        ASSERT_TRUE(parser.feed(stream.data(), stream.size()));
        ASSERT_EQ(r.iq.size(), 1u) << scale.first << " " << scale.second;
        EXPECT_NEAR(r.iq[0][0].real(), 2.0f, 1e-6);

        // A spectrum line without a format block of its own keeps the sound scale.
        Recorder spectrum;
        // The first line sets the range -100 to -20, the bad line is refused, and byte 255 of the
        // plain line still gives -20, the top of the first range.
        StreamFrameParser lines(StreamKind::Spectrum, spectrum.handlers());
        FrameFields badLine;
        badLine.type = FrameFields::Spectrum;
        badLine.hasFormat = true;
        badLine.min = scale.first;
        badLine.max = scale.second;
        badLine.payload = std::string(1, char(255));
        FrameFields plainLine = badLine;
        plainLine.hasFormat = false;
        const std::string linesStream = spectrumFrame(std::string(1, char(255)), -100.0f, -20.0f) +
                                        buildFrame(badLine) + buildFrame(plainLine);
        ASSERT_TRUE(lines.feed(linesStream.data(), linesStream.size()));
        ASSERT_EQ(spectrum.spectra.size(), 2u);
        EXPECT_FLOAT_EQ(spectrum.spectra[1][0], -20.0f);
    }
}

// Each case follows one good frame of the same stream kind, so exactly one delivery must happen
// before the transfer ends.
TEST(FrameParser, InputsThatEndTheTransfer)
{
    auto frame = [](auto change) {
        FrameFields fields;
        fields.payload = floatPairs({{1.0f, 1.0f}});
        change(fields);
        return buildFrame(fields);
    };
    struct Case
    {
        const char* what;
        StreamKind kind;
        std::string bytes;
    };
    const Case cases[] = {
        {"bad magic", StreamKind::IQ, frame([](FrameFields& s) { s.magic = 1809; })},
        {"zero length", StreamKind::IQ, frame([](FrameFields& s) { s.payload.clear(); })},
        {"shorter than a sample", StreamKind::IQ, frame([](FrameFields& s) { s.payload = "1234"; })},
        {"oversized", StreamKind::IQ, frame([](FrameFields& s) {
             s.overrideLength = true;
             s.announcedLength = StreamFrameParser::kMaxPartSize + 1;
         })},
        {"huge length", StreamKind::Session, frame([](FrameFields& s) {
             s.type = 9;
             s.overrideLength = true;
             s.announcedLength = 0xFFFFFFFFu;
         })},
        {"other type on spectrum", StreamKind::Spectrum, frame([](FrameFields& s) { s.type = 9; })},
    };
    for (const Case& c : cases) {
        Recorder r;
        StreamFrameParser parser(c.kind, r.handlers());
        testing::internal::CaptureStderr();
        // Seven-byte pieces make the parser meet the bad input across several feed calls rather
        // than in one buffer.
        std::string stream = iqFrame({{0.0f, 0.0f}}) + c.bytes;
        if (c.kind == StreamKind::Spectrum)
            stream = spectrumFrame("A", 0.0f, 1.0f) + c.bytes;
        if (c.kind == StreamKind::Session)
            stream = sessionFrame("{}") + c.bytes;
        EXPECT_FALSE(feedAll(parser, splitEvery(stream, 7))) << c.what;
        // The parser's complaint goes to stderr; it is captured only to keep the output quiet and
        // is not checked.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.iq.size() + r.spectra.size() + r.session.size(), 1u) << c.what;
    }
}

TEST(FrameParser, CallbackOrStopCheckEndsTheTransfer)
{
    // The first callback or stop check decides whether the second frame is ever delivered.
    std::string two = iqFrame({{1.0f, 0.0f}}) + iqFrame({{2.0f, 0.0f}});
    Recorder refusing;
    refusing.iqResult = 0;
    StreamFrameParser first(StreamKind::IQ, refusing.handlers());
    EXPECT_FALSE(first.feed(two.data(), two.size()));
    EXPECT_EQ(refusing.iq.size(), 1u);

    Recorder stopping;
    stopping.stop = true;
    StreamFrameParser second(StreamKind::IQ, stopping.handlers());
    EXPECT_FALSE(second.feed(two.data(), two.size()));
    EXPECT_EQ(stopping.iq.size(), 1u); // the stop is seen between frames
}

// Bytes map linearly from -120 at 0 to -20 at 255: 0x80 is 128, giving -120 + 128/255 × 100 ≈
// -69.80; 0x33 is 51, giving -120 + 20 = -100.
TEST(FrameParser, SpectrumBytesSpanMinToMax)
{
    std::string stream = spectrumFrame(std::string("\x00\xFF\x80\x33", 4), -120.0f, -20.0f);
    // Later frames without format block keep the range.
    FrameFields next;
    next.type = FrameFields::Spectrum;
    next.payload = std::string(1, '\xFF');
    stream += buildFrame(next);
    Recorder r;
    StreamFrameParser parser(StreamKind::Spectrum, r.handlers());
    // Three-byte pieces cut the format block and the line itself.
    ASSERT_TRUE(feedAll(parser, splitEvery(stream, 3)));
    ASSERT_EQ(r.spectra.size(), 2u);
    ASSERT_EQ(r.spectra[0].size(), 4u);
    EXPECT_FLOAT_EQ(r.spectra[0][0], -120.0f);
    EXPECT_FLOAT_EQ(r.spectra[0][1], -20.0f);
    EXPECT_NEAR(r.spectra[0][2], -69.80f, 0.01);
    EXPECT_NEAR(r.spectra[0][3], -100.0f, 0.01);
    EXPECT_EQ(r.spectra[1], std::vector<float>{-20.0f});
}

TEST(FrameParser, AnEmptySpectrumLineIsDeliveredAndTheTransferGoesOn)
{
    // Only an empty I/Q payload ends a transfer: an empty line has no levels
    // to show, but the lines after it do.
    FrameFields empty = withTrailer(FrameFields(), 3, 145800000);
    // An empty payload with a trailer: the line is handed on empty and its context still comes.
    empty.type = FrameFields::Spectrum;
    std::string stream =
        spectrumFrame("A", -120.0f, -20.0f) + buildFrame(empty) + spectrumFrame("B", -120.0f, -20.0f);
    Recorder r;
    StreamFrameParser parser(StreamKind::Spectrum, r.handlers());
    ASSERT_TRUE(feedAll(parser, splitEvery(stream, 5)));
    std::vector<size_t> counts;
    for (const auto& line : r.spectra)
        counts.push_back(line.size());
    EXPECT_EQ(counts, (std::vector<size_t>{1, 0, 1}));
    ASSERT_EQ(r.contexts.size(), 1u); // the empty frame's trailer is read as well
    EXPECT_EQ(r.contexts[0].rx_center, 145800000);
}

// Header word 8 is set to 99 on a spectrum frame with a format block, yet the context reports 0
// for it and only the trailer's centre.
TEST(FrameParser, SpectrumContextIgnoresHeaderWords)
{
    FrameFields fields;
    fields.type = FrameFields::Spectrum;
    fields.hasFormat = true;
    fields.word8 = 99;
    fields.payload = "x";
    fields = withTrailer(fields, 1, 7);
    std::string frame = buildFrame(fields);
    Recorder r;
    StreamFrameParser parser(StreamKind::Spectrum, r.handlers());
    ASSERT_TRUE(parser.feed(frame.data(), frame.size()));
    ASSERT_EQ(r.contexts.size(), 1u);
    EXPECT_EQ(r.contexts[0].headerWord8, 0);
    EXPECT_EQ(r.contexts[0].rx_center, 7);
}

// A session stream hands each payload with its frame type (9 for sessionFrame, 7 for the other),
// even an empty one, and raises no context for a trailer.
TEST(FrameParser, SessionPayloadsArriveWholeAfterTheirTrailer)
{
    FrameFields withTail;
    withTail.type = FrameFields::Session;
    withTail.payload = "{\"Ctype\":\"AliveMessage\"}";
    withTail = withTrailer(withTail, 9, 9);
    FrameFields other;
    other.type = 7;
    other.payload = "seven";
    std::string stream =
        sessionFrame("{\"a\":1}") + buildFrame(withTail) + buildFrame(other) + sessionFrame("");
    Recorder r;
    StreamFrameParser parser(StreamKind::Session, r.handlers());
    ASSERT_TRUE(feedAll(parser, splitEvery(stream, 5)));
    // The trailer's bytes do not appear in the payload recorded for withTail, so the payload is
    // cut off before its trailer.
    std::vector<std::pair<int32_t, std::string>> expected{
        {9, "{\"a\":1}"}, {9, withTail.payload}, {7, "seven"}, {9, ""}};
    EXPECT_EQ(r.session, expected);
    EXPECT_TRUE(r.contexts.empty()); // the session stream has no context callback
}

// kMaxPartSize rounded down to whole 8-byte float pairs, twice in a single feed call, and then a
// small frame to show the parser still reads on.
TEST(FrameParser, LargestFrameFitsAndLargePiecesAreTaken)
{
    FrameFields big;
    big.payload = std::string(StreamFrameParser::kMaxPartSize / 8 * 8, '\0');
    std::string stream = buildFrame(big) + buildFrame(big) + iqFrame({{1.0f, 1.0f}});
    Recorder r;
    StreamFrameParser parser(StreamKind::IQ, r.handlers());
    ASSERT_TRUE(parser.feed(stream.data(), stream.size()));
    ASSERT_EQ(r.iq.size(), 3u);
    EXPECT_EQ(r.iq[0].size(), StreamFrameParser::kMaxPartSize / 8);
}
