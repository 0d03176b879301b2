/*
 * Builds a bookmark or a band-plan segment from one object of a server's list reply, cutting the
 * name and recording in inRange whether the frequencies can be kept.
 */
#include "SrvBookmark.h"

#include "PeerBounds.h"
#include "SrvJson.h"

SrvBookmark::SrvBookmark(json_t* object)
{
    jsonGetString(object, "name", name);
    cutText(name, kMaxMessageLength);
    ID = jsonGetInt(object, "ID");
    inRange = jsonReadFrequency(object, "frequency", &frequency);
    longitude = jsonGetDouble(object, "longitude");
    latitude = jsonGetDouble(object, "latitude");
}

SrvBand::SrvBand(json_t* object)
{
    jsonGetString(object, "name", name);
    cutText(name, kMaxMessageLength);
    ID = jsonGetInt(object, "ID");
    // The && stops at the first refused limit, so stopFrequency stays 0 when the start frequency
    // fails.
    inRange = jsonReadFrequency(object, "start_frequency", &startFrequency) &&
              jsonReadFrequency(object, "stop_frequency", &stopFrequency) && startFrequency <= stopFrequency;
}
