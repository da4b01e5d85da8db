#include "project/ProgressSheet.h"

#include "platform/bundle/Bundle.h"
#include "platform/files/NestedWait.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ProgressIndicator.h"
#include "platform/ui/Sheet.h"

#include <QEvent>
#include <QLabel>
#include <QMutex>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>

#include <exception>
#include <utility>

namespace project {

namespace {
// When the window system shows nothing (a minimised window), the job still
// starts after this long.
constexpr int kShowFallbackMs = 250;

// Watches the sheet for its first paint: then it is on screen.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget *sheet, std::function<void()> onPaint) : QObject(sheet), m_onPaint(std::move(onPaint))
    {
        sheet->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && m_onPaint) {
            auto f = std::move(m_onPaint);
            m_onPaint = nullptr;
            // After this paint has reached the screen.
            QTimer::singleShot(0, parent(), std::move(f));
        }
        return false;
    }

private:
    std::function<void()> m_onPaint;
};
} // namespace

// What the pool threads may look at: whether the sheet's owner still lives.
struct ProgressSheet::Shared {
    QMutex mutex;
    bool alive = true;
};

struct ProgressSheet::Run {
    // Late callbacks (the show fallback, a paint) find their run by this,
    // never by a pointer that may be gone.
    quint64 id = 0;
    Entry entry = Entry::Save;
    QString path;
    // Receives the queued hand-overs; deleting it drops any still pending.
    std::unique_ptr<QObject> context;
    std::unique_ptr<QWidget> content;
    QPointer<ui::Sheet> sheet;
    QLabel *label = nullptr;
    ui::ProgressIndicator *indicator = nullptr;
    bool handedOver = false;
    QString failure;
    bool failed = false;
    std::vector<std::function<void()>> afterClose;
};

struct ProgressSheet::HandOverToken::Release {
    explicit Release(std::shared_ptr<QSemaphore> done) : done(std::move(done)) {}
    Release(const Release &) = delete;
    Release &operator=(const Release &) = delete;
    ~Release() { done->release(); }
    std::shared_ptr<QSemaphore> done;
};

ProgressSheet::HandOverToken::HandOverToken(std::shared_ptr<QSemaphore> done)
    : m_release(std::make_shared<const Release>(std::move(done)))
{
}

ProgressSheet::ProgressSheet(QWidget *window, QString appName, QObject *parent)
    : QObject(parent), m_window(window), m_appName(std::move(appName)), m_shared(std::make_shared<Shared>()),
      m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(2);
}

ProgressSheet::~ProgressSheet()
{
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->alive = false;
    }
    // Dropping the contexts drops their pending hand-overs, which wakes any
    // waiting thread; it then sees the owner gone and posts nothing more.
    for (auto &run : m_runs) {
        run->context.reset();
        delete run->sheet.data();
    }
    m_waitingTurn.clear();
    m_pool->waitForDone();
}

void ProgressSheet::setJob(Entry entry, Job job)
{
    m_jobs[size_t(entry)] = std::move(job);
}

QString ProgressSheet::labelText(Entry entry, const QString &appName)
{
    switch (entry) {
    case Entry::Save:
    case Entry::SaveAs:
        return bundle::fillFormat(bundle::localizedString(QStringLiteral("saveDocumentLabel")), {appName});
    case Entry::Open:
        return bundle::fillFormat(bundle::localizedString(QStringLiteral("openDocMessageLabel")), {appName});
    default:
        return bundle::localizedString(QStringLiteral("exportImageSavingNewImage"));
    }
}

void ProgressSheet::progressSheet(Entry entry, const QString &path)
{
    auto run = std::make_unique<Run>();
    Run *r = run.get();
    r->id = ++m_lastRunId;
    r->entry = entry;
    r->path = path;
    r->context = std::make_unique<QObject>();

    // 1.-2. A new sheet, its content, the label and then the spinner.
    r->sheet = new ui::Sheet(m_window);
    r->sheet->setObjectName(QStringLiteral("progressSheet"));
    r->sheet->setAccessibleName(labelText(entry, m_appName));
    r->content = std::make_unique<QWidget>();
    r->content->setFixedSize(sheetWidth, sheetHeight);
    r->label = new QLabel(labelText(entry, m_appName), r->content.get());
    r->label->setObjectName(QStringLiteral("progressLabel"));
    r->label->setWordWrap(true);
    r->label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    r->label->setTextInteractionFlags(Qt::NoTextInteraction);
    // (20, 20, 240, 46) and (190, 74, 20, 20) from the bottom-left corner.
    r->label->setGeometry(20, sheetHeight - 20 - 46, 240, 46);
    r->indicator = new ui::ProgressIndicator(r->content.get());
    r->indicator->setObjectName(QStringLiteral("progressIndicator"));
    r->indicator->setGeometry(190, sheetHeight - 74 - 20, 20, 20);
    r->sheet->setContentView(r->content.get());
    r->sheet->setFixedSize(sheetWidth, sheetHeight);
    m_runs.push_back(std::move(run));

    // 3.-4. On the main window, in front, spinning.
    const quint64 id = r->id;
    new FirstPaint(r->sheet, [this, id] { handOver(id); });
    QTimer::singleShot(kShowFallbackMs, this, [this, id] { handOver(id); });
    if (m_window)
        r->sheet->begin(m_window);
    else
        r->sheet->show();
    r->sheet->activateWindow();
    r->indicator->startAnimation();
}

ProgressSheet::Run *ProgressSheet::findRun(quint64 id) const
{
    for (const auto &run : m_runs)
        if (run->id == id)
            return run.get();
    return nullptr;
}

void ProgressSheet::handOver(quint64 id)
{
    Run *r = findRun(id);
    if (!r || r->handedOver)
        return;
    r->handedOver = true;
    emit sheetShown(r->entry);

    // 5.-7. The thread only waits: the job runs on the main thread, and the
    // close is queued behind it.
    auto done = std::make_shared<QSemaphore>();
    std::shared_ptr<Shared> shared = m_shared;
    QObject *context = r->context.get();
    m_pool->start([this, id, done, shared, context] {
        {
            QMutexLocker lock(&shared->mutex);
            if (!shared->alive)
                return;
            // The semaphore is released when the hand-over has run, or when
            // it is dropped without running.
            const HandOverToken token(done);
            QMetaObject::invokeMethod(
                context, [this, id, token] { runJob(id, token); }, Qt::QueuedConnection);
        }
        done->acquire();
        QMutexLocker lock(&shared->mutex);
        if (shared->alive)
            QMetaObject::invokeMethod(
                context, [this, id] { close(id); }, Qt::QueuedConnection);
    });
}

void ProgressSheet::runJob(quint64 id, const HandOverToken &handOver)
{
    Run *r = findRun(id);
    if (!r)
        return;
    // A job may let events run while it waits (a save for its folder): one
    // handed over meanwhile starts after it ends, never inside it. Its sheet
    // closes only once it has run.
    if (m_running) {
        m_waitingTurn.emplace_back(id, handOver);
        return;
    }
    const Job &job = m_jobs[size_t(r->entry)];
    if (!job)
        return;
    m_running = r;
    try {
        job(r->path);
    } catch (const std::exception &e) {
        r->failed = true;
        r->failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        r->failed = true;
    }
    m_running = nullptr;
    if (r->failed)
        syslogx::write(QStringLiteral("A command behind the progress sheet failed: %1").arg(r->failure));
    for (auto &waiting : std::exchange(m_waitingTurn, {})) {
        const quint64 next = waiting.first;
        const HandOverToken nextHandOver = std::move(waiting.second);
        if (Run *n = findRun(next))
            QMetaObject::invokeMethod(
                n->context.get(), [this, next, nextHandOver] { runJob(next, nextHandOver); }, Qt::QueuedConnection);
    }
}

void ProgressSheet::close(quint64 id)
{
    // What follows a sheet (its failure alert, what waits for its end) opens
    // nothing inside a save's wait for its folder.
    if (files::NestedWait::underWay()) {
        files::NestedWait::afterwards(this, [this, id] { close(id); });
        return;
    }
    Run *r = findRun(id);
    if (!r)
        return;
    // endSheet, then the sheet ordered out and gone.
    if (r->sheet) {
        r->indicator->stopAnimation();
        r->sheet->end();
        r->sheet->hide();
        // Gone once the event loop is back: the window system may still be
        // finishing a paint that involves it.
        r->sheet->deleteLater();
    }
    r->content.release()->deleteLater();
    std::unique_ptr<Run> owned;
    for (auto it = m_runs.begin(); it != m_runs.end(); ++it)
        if (it->get() == r) {
            owned = std::move(*it);
            m_runs.erase(it);
            break;
        }
    if (!owned)
        return;
    // This runs inside a hand-over to the context: let it go afterwards.
    owned->context.release()->deleteLater();
    emit sheetClosed(owned->entry);
    if (owned->failed) {
        if (m_failureHandler)
            m_failureHandler(owned->entry, owned->failure);
        if (m_window) {
            auto *alert = new ui::Alert(m_window);
            alert->setObjectName(QStringLiteral("progressFailureAlert"));
            alert->addButtonWithTitle(bundle::localizedString(QStringLiteral("projectFailureOK")));
            alert->setMessageText(bundle::localizedString(QStringLiteral("progressFailedMsg")));
            alert->setInformativeText(owned->failure);
            alert->beginSheetModalForWindow(m_window, {});
        }
    }
    for (auto &f : owned->afterClose)
        f();
}

void ProgressSheet::whenClosed(std::function<void()> f)
{
    if (!f)
        return;
    // The sheet of the job that asks, else the newest one.
    if (m_running)
        m_running->afterClose.push_back(std::move(f));
    else if (m_runs.empty())
        f();
    else
        m_runs.back()->afterClose.push_back(std::move(f));
}

ui::Sheet *ProgressSheet::sheetWindow() const
{
    return m_runs.empty() ? nullptr : m_runs.back()->sheet.data();
}

QLabel *ProgressSheet::label() const
{
    return m_runs.empty() ? nullptr : m_runs.back()->label;
}

ui::ProgressIndicator *ProgressSheet::indicator() const
{
    return m_runs.empty() ? nullptr : m_runs.back()->indicator;
}

} // namespace project
