#pragma once

// The keyword search of the help ("Suchen..."): an index of the help pages' titles and keywords
// (the "keywords" meta element of a page, separated by "," or ";"), searched by a partial key.

#include "core/widgets/base_forms.h"

#include <QString>

#include <vector>

class QLineEdit;
class QTreeWidget;
class THtmlHelpViewer;

struct THelpTopic {
    QString Keyword;
    QString Title;
    QString Path; // the topic: the page's path inside the help folder, with "/"
};

class THelpIndex {
public:
    // Reads every page (*.htm, *.html) in the help folder and below it. A page without a title is
    // listed under its file name.
    void Build(const QString &helpFolder);
    // By keyword, then title (any case).
    const std::vector<THelpTopic> &Topics() const { return m_topics; }
    // The topics whose keyword holds the key (any case); every topic for an empty key.
    std::vector<THelpTopic> Find(const QString &key) const;

private:
    std::vector<THelpTopic> m_topics;
};

class THelpSearchDialog : public TTNKDialogForm {
    Q_OBJECT
public:
    THelpSearchDialog(THtmlHelpViewer &viewer, const QString &key, QWidget *parent = nullptr);

    const THelpIndex &Index() const { return m_index; }
    // Shows the chosen topic's page and closes the dialog; nothing when no topic is chosen.
    void ShowChosen();

private:
    void ShowMatches();

    THtmlHelpViewer &m_viewer;
    THelpIndex m_index;
    QLineEdit *m_key;
    QTreeWidget *m_topics;
};

// The search over the help viewer's pages, starting with the key (an empty key lists everything).
// Nothing without a viewer or a help folder.
void ShowHelpKeywordSearch(const QString &key = QString());
