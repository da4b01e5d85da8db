#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QSemaphore;
class QThreadPool;
class QWidget;

namespace ui {
class ProgressIndicator;
class Sheet;
} // namespace ui

namespace project {

// The small sheet with a spinner and one line of text behind which the long
// commands run (the six exports, Save, Save As, Open). One routine behind
// nine entries that differ in the label and the job only: the sheet is
// shown first; once it is on screen a pool thread has the job run on the
// main thread, waits for it to return, and queues the closing of the sheet.
// The sheet is built for each use and destroyed after it, whatever the job
// did, a thrown exception included. Jobs run one at a time: one handed over
// while another lets events run waits for it to end.
class ProgressSheet : public QObject {
    Q_OBJECT
public:
    enum class Entry { ExportBMP, ExportGIF, ExportJPEG, ExportJ2G, ExportPNG, ExportTIF, Save, SaveAs, Open };
    static constexpr int entryCount = 9;
    using Job = std::function<void(const QString &path)>;

    ProgressSheet(QWidget *window, QString appName, QObject *parent = nullptr);
    ~ProgressSheet() override;

    // The job of an entry, sent with the entry's path on the main thread.
    void setJob(Entry entry, Job job);
    // Called after the sheet has closed when a job threw, with what it said;
    // an alert then tells the user.
    void setFailureHandler(std::function<void(Entry, const QString &what)> handler)
    {
        m_failureHandler = std::move(handler);
    }

    // The nine entries. Each returns at once, with the sheet showing.
    void exportAsBMP2(const QString &path) { progressSheet(Entry::ExportBMP, path); }
    void exportAsGIF2(const QString &path) { progressSheet(Entry::ExportGIF, path); }
    void exportAsJPEG2(const QString &path) { progressSheet(Entry::ExportJPEG, path); }
    void exportAsJ2G2(const QString &path) { progressSheet(Entry::ExportJ2G, path); }
    void exportAsPNG2(const QString &path) { progressSheet(Entry::ExportPNG, path); }
    void exportAsTIF2(const QString &path) { progressSheet(Entry::ExportTIF, path); }
    void saveProject2(const QString &path) { progressSheet(Entry::Save, path); }
    void saveAsProject2(const QString &path) { progressSheet(Entry::SaveAs, path); }
    void openProject2(const QString &path) { progressSheet(Entry::Open, path); }

    // The one routine.
    void progressSheet(Entry entry, const QString &path);

    // The label of an entry: the export text as it stands, the project texts
    // filled with the program's name.
    static QString labelText(Entry entry, const QString &appName);

    // Runs `f` once the sheet showing now has closed; at once when none shows.
    // A job uses it for what must come after the sheet (an alert of its own).
    void whenClosed(std::function<void()> f);

    // The sheet showing now (the newest when several), its label and spinner.
    ui::Sheet *sheetWindow() const;
    QLabel *label() const;
    ui::ProgressIndicator *indicator() const;
    bool isShowing() const { return !m_runs.empty(); }

    // Frames of the sheet's parts in the sheet, top-left origin.
    static constexpr int sheetWidth = 400;
    static constexpr int sheetHeight = 114;

signals:
    // The sheet is on screen and the job is about to be handed over.
    void sheetShown(project::ProgressSheet::Entry entry);
    // The sheet has been closed and destroyed.
    void sheetClosed(project::ProgressSheet::Entry entry);

private:
    struct Run;
    struct Shared;
    // What a hand-over holds until it has run its job, in every copy: the
    // last copy to go wakes the pool thread that waits for the job.
    class HandOverToken {
    public:
        explicit HandOverToken(std::shared_ptr<QSemaphore> done);

    private:
        struct Release;
        std::shared_ptr<const Release> m_release;
    };
    Run *findRun(quint64 id) const;
    void handOver(quint64 id);
    void runJob(quint64 id, const HandOverToken &handOver);
    void close(quint64 id);

    QPointer<QWidget> m_window;
    QString m_appName;
    std::array<Job, entryCount> m_jobs;
    std::function<void(Entry, const QString &)> m_failureHandler;
    std::vector<std::unique_ptr<Run>> m_runs;
    Run *m_running = nullptr; // the run whose job is running now
    // Runs handed over while another job ran, each with its hand-over.
    std::vector<std::pair<quint64, HandOverToken>> m_waitingTurn;
    quint64 m_lastRunId = 0;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QThreadPool> m_pool;
};

} // namespace project
