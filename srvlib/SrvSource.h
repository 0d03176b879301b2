#pragma once

#include <cstdint>
#include <jansson.h>
#include <mutex>
#include <string>
#include <vector>

class SrvServer;
class SrvHttpClient;

// One gain stage of a source, in the stage's own unit; names cut to kMaxNameLength.
struct SrvGainStage
{
    int id = 0;
    std::string name;
    std::string unitName;
    double min = 0.0;
    double max = 0.0;
    double value = 0.0;
};

// A signal source offered by a server: a wide-band "SignalSource" or a
// "Channelizer" / "ImportedRemoteStream" cut from another source ("input").
//
// A gain reply rewrites the description on the GUI thread while the engine,
// session and script threads read the gain stages for the board file: every
// field below is read and written under a lock.
class SrvSource
{
public:
    SrvSource(SrvServer* server, json_t* object);

    // Fills the fields from a source object; the rate and stage tables are sized
    // by the first parse and keep that size. A table larger than kMaxGainStages
    // or kMaxSampleRates is refused (logged): the source has none. A stage whose
    // limits are not a gain range (isGainRange) keeps what it had (logged); a
    // stage's value is held within its limits. Always true.
    bool parse(json_t* object);

    std::string key(bool withHost) const;
    // The name of the server's client ("host:port"), "" without one: with the
    // UID, the key of the registries.
    std::string serverName() const;
    std::string uid() const;
    std::string name() const;
    std::string ctype() const;
    std::string input() const;
    // 1 for "Channelizer" and "ImportedRemoteStream", 2 for "SignalSource", 0 before.
    int kind() const;
    int64_t center() const;
    int64_t fmax() const;
    int64_t fmin() const;
    int locked() const;
    int sampleRate() const;
    std::vector<int> rates() const;
    SrvServer* server() const { return m_server; }
    SrvHttpClient* client() const { return m_client; }

    // The source of the same server this one is cut from, or null.
    SrvSource* inputSource() const;
    // The centre, limits and rate lie within the ranges a server may report
    // (PeerBounds.h), a rate of 0 meaning "not known": a source outside them
    // is not listed.
    bool hasSoundRanges() const;
    // A listed source can always be asked for: the server reports no state
    // that would make it unusable.
    bool isAvailable() const { return true; }

    // Stage n is taken modulo the stage count; without stages, or for a
    // negative n, the getters give "" and 0 and setGain sends nothing.
    int getGainStageCount() const;
    std::string getGainStageName(int n) const;
    std::string getGainStageUnitName(int n) const;
    double getGainValue(int n) const;
    double getMinGainValue(int n) const;
    double getMaxGainValue(int n) const;
    // Clamps value to the stage's range and asks the server; the reply is the
    // updated source. False when nothing was sent (also for a value that is not
    // a finite number) or the reply is not JSON. A reply is held to what a
    // listing is (isAcceptableGainReply): one that is not changes nothing and
    // gives false.
    bool setGain(float value, int n);
    // The reply describes this source again (its UID and input, when given,
    // are the listed ones) with a centre, limits and rate a listing may have
    // (isServerBand, as parse would read them).
    bool isAcceptableGainReply(json_t* reply) const;

private:
    struct Band
    {
        int64_t center, fmin, fmax;
        int rate;
    };
    // The centre, limits and rate as parse reads them (0 for a member that is missing).
    static Band readBand(json_t* object);

    // Stage n modulo the count, copied; false without stages or for a negative n.
    bool stage(int n, SrvGainStage* copy) const;
    template <class Table> void sizeTable(Table& table, json_t* array, size_t limit, const char* what);

    SrvServer* m_server;
    SrvHttpClient* m_client;
    mutable std::mutex m_lock; // the description below
    int m_kind = 0;
    std::string m_uid, m_name, m_ctype, m_input;
    int64_t m_center = 0, m_fmax = 0, m_fmin = 0;
    int m_locked = 0;
    int m_sr = 0;
    std::vector<int> m_rates;
    bool m_ratesSized = false;
    std::vector<SrvGainStage> m_stages;
    bool m_stagesSized = false;
};
