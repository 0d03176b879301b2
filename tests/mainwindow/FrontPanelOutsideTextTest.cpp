// The window on a remote receiver whose server names its gain stages with
// markup: each caption shows the name as typed, and no name makes a widget
// read a local file (a named pipe would hold the window for good).
#include "tests/hardware/RemoteSessionEngine.h"

#include "LocalServers.h"
#include "core/ProgramSettings.h"
#include "mainwindow/FrontPanel.h"
#include "ui/widgets/LayoutPanels.h"

#include <QLabel>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const char* const PipeName = "stage.fifo";
const std::string DrawingName = "<h1>big</h1>";
const std::string PipeImageName = std::string("<img src='") + PipeName + "'>";

// Tells whether anything opened the named pipe for reading. A reader blocked
// in its open is let go at once (it then reads an empty pipe), so a fault
// fails the test instead of hanging it.
class PipeWatch
{
public:
    explicit PipeWatch(const char* path) : m_path(path)
    {
        m_made = ::mkfifo(path, 0600) == 0;
        m_thread = std::thread([this] {
            while (!m_stop) {
                const int fd = ::open(m_path, O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_opened = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~PipeWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    bool made() const { return m_made; }
    bool opened() const { return m_opened; }

private:
    const char* m_path;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};

class FrontPanelOutsideText : public RemoteSessionEngine
{
protected:
    FrontPanelOutsideText() : RemoteSessionEngine({DrawingName, PipeImageName}) {}

    void SetUp() override
    {
        // The version check and the map tiles go nowhere.
        keepServersLocal(*ProgramSettings::open());
        attachEngine();
    }
};

} // namespace

TEST_F(FrontPanelOutsideText, GainStagesNamedWithMarkupShowAsTypedAndOpenNoFile)
{
    PipeWatch pipe(PipeName);
    ASSERT_TRUE(pipe.made());
    FrontPanel window;
    window.setController(&engine);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.gainStrip()->grab();

    for (const std::string& name : {DrawingName, PipeImageName}) {
        const QString typed = QString::fromStdString(name);
        int shown = 0;
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (!label->text().contains(typed))
                continue;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
            shown += label->text() == typed ? 1 : 0;
        }
        EXPECT_EQ(shown, 1) << name;
    }
    EXPECT_FALSE(pipe.opened());
}
