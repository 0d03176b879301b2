/*
 * Holds one source that a server listed, built from its JSON object and updated from the reply to
 * each gain request. parse reads everything under the source's mutex. The rates and gain-stage
 * tables are sized from the first reply that carries them; after that they are only filled slot by
 * slot by "id", so a later reply cannot grow them. Every getter takes the same mutex and returns a
 * copy. setGain clamps the value to the stage's limits, sends the request, checks that the reply
 * names this source with sound ranges, and then parses it.
 */
#include "SrvSource.h"

#include "SrvHttpClient.h"
#include "SrvJson.h"
#include "SrvRegistry.h"
#include "SrvServer.h"
#include "WireText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Calls take(id, element) for each object of the array whose "id" names one of
// the count slots the first reply sized; other elements are passed over.
template <class Take> void forEachSlotObject(json_t* array, size_t count, Take take)
{
    size_t i;
    json_t* element;
    json_array_foreach(array, i, element)
    {
        if (!json_is_object(element))
            continue;
        // Example: with 4 slots, ids 0 to 3 are taken while 4 or -1 are passed over. A missing
        // "id" reads as 0 and so fills slot 0.
        const int id = jsonGetInt(element, "id");
        if (id >= 0 && size_t(id) < count)
            take(size_t(id), element);
    }
}

} // namespace

SrvSource::SrvSource(SrvServer* server, json_t* object)
    : m_server(server), m_client(server != nullptr ? server->client() : nullptr)
{
    parse(object);
}

template <class Table> void SrvSource::sizeTable(Table& table, json_t* array, size_t limit, const char* what)
{
    const size_t size = json_array_size(array);
    // A table over its limit is emptied, so every later forEachSlotObject gets a count of 0 and
    // fills nothing.
    if (size > limit) {
        std::fprintf(stderr, "SrvSource error: a source lists %zu %s, more than %zu: listed without them\n",
                     size, what, limit);
        table.clear();
    } else {
        // Otherwise the table gets one default entry per listed element, replacing whatever it
        // held.
        table.assign(size, typename Table::value_type());
    }
}

bool SrvSource::parse(json_t* object)
{
    // One lock covers the whole parse, so a reader never sees fields from two replies mixed.
    std::lock_guard<std::mutex> guard(m_lock);
    jsonGetString(object, "UID", m_uid);
    jsonGetString(object, "name", m_name);
    cutText(m_name, kMaxNameLength);
    jsonGetString(object, "Ctype", m_ctype);
    jsonGetString(object, "input", m_input);
    json_t* ctype = json_object_get(object, "Ctype");
    // A Ctype that is missing, not a string, or of another value leaves m_kind unchanged.
    if (json_is_string(ctype)) {
        std::string text = json_string_value(ctype);
        if (text == "Channelizer" || text == "ImportedRemoteStream")
            m_kind = 1;
        else if (text == "SignalSource")
            m_kind = 2;
    }
    // The band is stored unchecked. SrvServer drops a source that fails hasSoundRanges, and
    // setGain checks a reply before it gets here.
    const Band band = readBand(object);
    m_center = band.center;
    m_fmin = band.fmin;
    m_fmax = band.fmax;
    m_sr = band.rate;
    m_locked = jsonGetInt(object, "locked");

    json_t* rates = json_object_get(object, "rates");
    if (json_is_array(rates)) {
        // The sized flag is set even when the table was emptied for being too long, so the table
        // is never sized again.
        if (!m_ratesSized) {
            sizeTable(m_rates, rates, kMaxSampleRates, "rates");
            m_ratesSized = true;
        }
        forEachSlotObject(rates, m_rates.size(),
                          [&](size_t id, json_t* element) { m_rates[id] = jsonGetInt(element, "value"); });
    }

    json_t* stages = json_object_get(object, "stages");
    if (json_is_array(stages)) {
        if (!m_stagesSized) {
            sizeTable(m_stages, stages, kMaxGainStages, "gain stages");
            m_stagesSized = true;
        }
        bool passedOver = false;
        forEachSlotObject(stages, m_stages.size(), [&](size_t id, json_t* element) {
            // Limits out of order or beyond any receiver's would reach a slider's
            // scale and come back as the gain asked: the stage keeps what it had.
            const double min = jsonGetDouble(element, "min");
            const double max = jsonGetDouble(element, "max");
            if (!isGainRange(min, max)) {
                passedOver = true;
                return;
            }
            SrvGainStage& s = m_stages[id];
            s.id = int(id);
            s.min = min;
            s.max = max;
            // Example: limits of 0 to 30 and a value of 45 store 30.
            s.value = std::clamp(jsonGetDouble(element, "value"), min, max);
            jsonGetString(element, "unit_name", s.unitName);
            jsonGetString(element, "name", s.name);
            cutText(s.unitName, kMaxNameLength);
            cutText(s.name, kMaxNameLength);
        });
        if (passedOver)
            std::fprintf(stderr, "SrvSource error: gain stages whose limits are out of order or beyond "
                                 "+-%g dB are passed over\n",
                         kMaxGainDb);
    }
    // Always true; setGain returns this as its own result.
    return true;
}

std::string SrvSource::key(bool withHost) const
{
    // With the host, the key reads "UID@" followed by the client's name; without a client it is
    // the UID alone.
    if (withHost && m_client != nullptr)
        return uid() + "@" + m_client->name();
    return uid();
}

std::string SrvSource::serverName() const
{
    return m_client != nullptr ? m_client->name() : std::string();
}

std::string SrvSource::uid() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_uid;
}

std::string SrvSource::name() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_name;
}

std::string SrvSource::ctype() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_ctype;
}

std::string SrvSource::input() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_input;
}

int SrvSource::kind() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_kind;
}

int64_t SrvSource::center() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_center;
}

int64_t SrvSource::fmax() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fmax;
}

int64_t SrvSource::fmin() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fmin;
}

int SrvSource::locked() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_locked;
}

int SrvSource::sampleRate() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_sr;
}

std::vector<int> SrvSource::rates() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_rates;
}

SrvSource* SrvSource::inputSource() const
{
    // Finds the source on the same client whose UID is this source's input, or null when none is
    // registered.
    return findSource(serverName(), input());
}

bool SrvSource::hasSoundRanges() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return isServerBand(m_center, m_fmin, m_fmax, m_sr);
}

bool SrvSource::stage(int n, SrvGainStage* copy) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_stages.empty() || n < 0)
        return false;
    *copy = m_stages[size_t(n) % m_stages.size()];
    return true;
}

int SrvSource::getGainStageCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return int(m_stages.size());
}

std::string SrvSource::getGainStageName(int n) const
{
    SrvGainStage s;
    return stage(n, &s) ? s.name : std::string();
}

std::string SrvSource::getGainStageUnitName(int n) const
{
    SrvGainStage s;
    return stage(n, &s) ? s.unitName : std::string();
}

double SrvSource::getGainValue(int n) const
{
    SrvGainStage s;
    return stage(n, &s) ? s.value : 0.0;
}

double SrvSource::getMinGainValue(int n) const
{
    SrvGainStage s;
    return stage(n, &s) ? s.min : 0.0;
}

double SrvSource::getMaxGainValue(int n) const
{
    SrvGainStage s;
    return stage(n, &s) ? s.max : 0.0;
}

SrvSource::Band SrvSource::readBand(json_t* object)
{
    // Each frequency is read in MHz and stored in Hz. A missing member gives 0.
    return {jsonGetFrequency(object, "center"), jsonGetFrequency(object, "fmin"),
            jsonGetFrequency(object, "fmax"), jsonGetInt(object, "sr")};
}

bool SrvSource::isAcceptableGainReply(json_t* reply) const
{
    // Read before taking the lock, as it touches only the reply.
    const Band band = readBand(reply);
    std::lock_guard<std::mutex> guard(m_lock);
    std::string uid = m_uid, input = m_input;
    // A reply lacking UID or input keeps this source's values and so matches. Only a differing
    // value is refused.
    jsonGetString(reply, "UID", uid);
    jsonGetString(reply, "input", input);
    return isServerBand(band.center, band.fmin, band.fmax, band.rate) && uid == m_uid && input == m_input;
}

bool SrvSource::setGain(float value, int n)
{
    SrvGainStage s;
    // NaN or infinity is refused before clamping. A missing client or stage also returns false,
    // with nothing sent.
    if (!stage(n, &s) || m_client == nullptr || !std::isfinite(value))
        return false;
    if (float(s.min) > value)
        value = float(s.min);
    if (value > float(s.max))
        value = float(s.max);
    // Example: stage limits of 0 to 40 and a value of 60 send ".../gain/<n>/40.0", with one
    // decimal.
    std::string path =
        "sources/" + encodePathText(uid()) + "/gain/" + std::to_string(n) + "/" + formatFixed(value, 1);
    char* reply = m_client->request(path.c_str());
    if (reply == nullptr)
        return false;
    json_t* json = json_loads(reply, 0, nullptr);
    std::free(reply);
    if (json == nullptr)
        return false;
    // The reply is the updated source. It is parsed only when it names this source with sound
    // ranges, so a reply about another source never overwrites this one.
    if (!isAcceptableGainReply(json)) {
        std::fprintf(stderr, "SrvSource::setGain error: a reply that names another source, or whose centre, "
                             "limits or rate are out of range, changes nothing\n");
        json_decref(json);
        return false;
    }
    bool parsed = parse(json);
    json_decref(json);
    return parsed;
}
