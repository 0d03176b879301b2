#pragma once

#include "lists/BookmarkEntry.h"
#include "srvlib/SrvSource.h"

#include <QHash>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <optional>

class Controller;
class CPlotter;
class QComboBox;
class QPushButton;
class RemoteSpectrumDownloader;
Q_DECLARE_METATYPE(SrvSource*)

// The wide-band spectrum of the remote server's source (the one the remote
// receiver's stream is cut from), streamed on its own thread into a spectrum
// display, with the frequencies other users spot. ">" starts the stream and
// "!" stops it. Useful only for a remote receiver.
//
// The display's axis is the wide-band source's own: its listing's centre,
// then the centres its stream reports. RX A is the channel's marker on it:
// the engine's reports about RX A move the marker, never the axis, so the
// lines, the spot tags and the frequency under the pointer stay true.
class RemoteSpectrumView : public QWidget
{
    Q_OBJECT

public:
    // Spots kept (in the table and the bookmark store); the oldest leave first.
    static constexpr int MaxSpots = 500;

    explicit RemoteSpectrumView(QWidget* parent = nullptr);
    // Stops the stream and joins its threads (bounded) before the view goes.
    ~RemoteSpectrumView() override;

    // For a remote receiver: follows the engine's retunes and spots, and shows
    // the source the receiver's stream is cut from. The source's centre moves
    // this view only, never the engine's.
    void setController(Controller* engine);
    // Shows the spectrum of source, with the passband of a channel of
    // channelRate hertz around its centre.
    void setSource(SrvSource* source, int channelRate);
    // A list of the server's sources, each entry holding its SrvSource* as item
    // data: choosing an entry shows that source (SLOT_selectSource). The list
    // stays its owner's; null detaches it.
    void setSourceList(QComboBox* list);

    CPlotter* plotter() const { return display; }
    const QHash<QString, BookmarkEntry>& spots() const { return spotTable; }
    // The stream's lines the display was handed, and those that arrived (the
    // newest of each interval is drawn, the others only counted).
    qint64 linesShown() const { return shownLines; }
    qint64 linesArrived() const { return arrivedLines; }

public slots:
    // The newest line, standing for lines (itself and those merged into it).
    void SLOT_newSpectrum(const QVector<double>& f, qint64 lines);
    void SLOT_stopped();
    void SLOT_ChannelizerIsRetuned(qlonglong hwRXCenter, float newOffsetFrequency, int channel);

protected:
    // A downloader for the next start; the view starts it and owns it.
    virtual RemoteSpectrumDownloader* makeDownloader(SrvSource* source);

private slots:
    void SLOT_startSource();
    void SLOT_stopSource();
    void remoteCenterFreqChanged(qlonglong f);
    void SLOT_VantorSpot(QString name, double latitude, double longitude, double freqMHZ, int lifetime);
    void SLOT_selectSource(int index);

private:
    // Stops a running downloader, joins it and deletes it; one that does not
    // stop in time is logged, left to end on its own and deleted once it has.
    void retireDownloader();
    // Removes the spot from the table and its bookmark from the store.
    void forgetSpot(const QString& name);
    // Draws the axis on the wide-band source's centre, the marker on RX A
    // (on that centre until RX A is reported).
    void showSourceCentre(qint64 centre);

    CPlotter* display;
    Controller* engine = nullptr;
    SrvSource* source = nullptr;
    RemoteSpectrumDownloader* downloader = nullptr;
    // Streams started so far; the last one is the downloader's.
    quint64 streamsStarted = 0;
    QPushButton* startButton;
    QPushButton* stopButton;
    QPointer<QComboBox> sourceList;
    QHash<QString, BookmarkEntry> spotTable;
    QStringList spotOrder; // names in arrival order
    // RX A's frequency as the engine last reported it live.
    std::optional<qint64> channelFrequency;
    qint64 shownLines = 0;
    qint64 arrivedLines = 0;
};
