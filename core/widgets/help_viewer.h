#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class QTextBrowser;

// Opens an address outside the program. Only http, https and mailto addresses are handed on; every
// other scheme (file, javascript, a program's own) is refused. False when refused or not opened.
bool OpenExternalLink(const QUrl &url);
// The function that really opens an allowed address (QDesktopServices by default; tests replace it).
std::function<bool(const QUrl &)> &ExternalLinkOpener();

// The help viewer. The program's help is a folder of HTML pages (the "help file"); a topic is a page
// path inside it, such as "Overview/Introduction.htm", optionally followed by "#anchor".
class THtmlHelpViewer : public QObject {
    Q_OBJECT
public:
    // How the pages reach the screen; tests install a recorder.
    class Display {
    public:
        virtual ~Display() = default;
        // helpFolder: the folder that the page's links may not leave.
        virtual void ShowPage(const QUrl &page, const QString &helpFolder) = 0;
        virtual void CloseAll() = 0;
    };

    explicit THtmlHelpViewer(QObject *parent = nullptr);
    ~THtmlHelpViewer() override;

    void SetHelpFile(const QString &helpFile); // cut to 255 characters
    QString HelpFile() const { return m_helpFile; }
    // The given name, or the viewer's help file when the name is empty.
    QString GetHelpFile(const QString &fileName) const;

    // The page of a topic in the viewer's help file.
    QUrl TopicUrl(const QString &topic, const QString &fileName = QString()) const;
    void DisplayTopic(const QString &topic);
    // The table of contents: the page "contents.htm" of the help folder.
    void DisplayTableOfContents(const QString &fileName = QString());
    // A context number's page, listed as "number=topic" in "contexts.txt" of the help folder; the
    // table of contents when the number is not listed.
    void DisplayHelpByContext(int context, const QString &fileName);
    // Closes every help window; nothing when none was ever opened.
    void CloseAll();
    void ShutDown();

    void NotifyID(int id) { m_viewerId = id; }
    int ViewerID() const { return m_viewerId; }
    QString GetViewerName() const { return QString(); }

    void SetDisplay(std::unique_ptr<Display> display);
    // Whether a help window was ever opened (the display was used).
    bool DisplayUsed() const { return m_displayUsed; }
    // The window of the built-in display, when it exists.
    QWidget *HelpWindow() const;

private:
    void show(const QUrl &page, const QString &fileName = QString());

    QString m_helpFile;
    int m_viewerId = 0;
    bool m_displayUsed = false;
    std::unique_ptr<Display> m_display;
};

// The help folder of a language. The dictionary names each language's help by the text "TnkHLPFile"
// (a file name whose base name is a folder under help/); where it is not translated, the native help
// is help/ itself.
QString LanguageHelpFolder(const QString &helpRoot, const QString &translatedHelpFile);

// The process-wide viewer; none until InstallHtmlHelpViewer.
THtmlHelpViewer *HtmlHelpViewer();
// Creates the viewer and routes ShowHelpTopic to it; from then on F1 in any window shows the page of
// the focused control's help keyword (HelpKeywordOf).
THtmlHelpViewer *InstallHtmlHelpViewer();
// Closes its windows and removes it.
void RemoveHtmlHelpViewer();

// The window of the built-in display: a browser that follows links between help pages, hands
// http, https and mailto links to OpenExternalLink and ignores all others.
class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget *parent = nullptr);
    void ShowPage(const QUrl &page, const QString &helpFolder);
    // Shows the window so that it takes input even while the given modal window runs (none: on its
    // own), in front of it also when that window stays on top. It goes back to being a window of its
    // own when that modal window closes.
    void ShowBeside(QWidget *modal);
    QTextBrowser *Browser() const { return m_browser; }
    // A link clicked in the page.
    void FollowLink(const QUrl &link);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setOwner(QWidget *owner);

    QTextBrowser *m_browser;
    QString m_root; // the help folder of the shown page; links never leave it
};
