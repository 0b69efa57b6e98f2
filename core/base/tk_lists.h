#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The root of the small objects kept in lists and combo-box items.
class TTKObject {
public:
    virtual ~TTKObject() = default;
};

// A named text kept as the object of a list or combo-box item.
class TtnkString : public TTKObject {
public:
    explicit TtnkString(const QString &text = QString()) : m_text(text) {}
    virtual void SetText(const QString &text) { m_text = text; }
    virtual QString GetText() const { return m_text; }

private:
    QString m_text;
};

// An integer id kept as the object of a list or combo-box item.
class TtnkID : public TTKObject {
public:
    explicit TtnkID(qint32 id = 0) : m_id(id) {}
    qint32 ID() const { return m_id; }
    void SetID(qint32 id) { m_id = id; }
    // The id of a list item's object; 0 when the object is none or not a TtnkID.
    static qint32 GetID(const TTKObject *object);

private:
    qint32 m_id;
};

// ---------------------------------------------------------------------------
// A list of object references with a current-position cursor. The list frees its objects only
// through FreeObject, FreeAll and FreeAndClear; Delete, Remove and Clear leave them alive.
class TTKList {
public:
    TTKList() = default;
    virtual ~TTKList() = default;
    TTKList(const TTKList &) = delete;
    TTKList &operator=(const TTKList &) = delete;

    // The base list
    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.isEmpty(); }
    TTKObject *Items(int index) const { return m_items.at(index); }
    TTKObject *operator[](int index) const { return m_items.at(index); }
    void SetItem(int index, TTKObject *object) { m_items[index] = object; }
    int Add(TTKObject *object);
    void Insert(int index, TTKObject *object) { m_items.insert(index, object); }
    void Delete(int index) { m_items.removeAt(index); }
    int Remove(TTKObject *object); // former index or -1; the object stays alive
    int IndexOf(const TTKObject *object) const;
    void Exchange(int a, int b) { m_items.swapItemsAt(a, b); }
    void Move(int from, int to) { m_items.move(from, to); }
    virtual void Clear() { m_items.clear(); }
    void Sort(const std::function<bool(const TTKObject *, const TTKObject *)> &less);
    const QList<TTKObject *> &List() const { return m_items; }
    QList<TTKObject *>::const_iterator begin() const { return m_items.cbegin(); }
    QList<TTKObject *>::const_iterator end() const { return m_items.cend(); }

    // The cursor
    int Cursor() const { return m_cursor; }
    TTKObject *First();
    TTKObject *Last();
    virtual TTKObject *Next();
    virtual TTKObject *Prev();
    virtual TTKObject *GoTo(int index);
    TTKObject *Current();
    template <class T> T *CurrentAs() { return dynamic_cast<T *>(Current()); }

    // Ownership on request
    int FreeObject(TTKObject *object); // former index, or -1 (the object is then left alone)
    void FreeAll();
    void FreeAndClear();

private:
    QList<TTKObject *> m_items;
    int m_cursor = 0;
};

// A TTKList that owns its objects: destroying it frees them.
class TTKCollection : public TTKList {
public:
    TTKCollection() = default;
    ~TTKCollection() override { FreeAll(); }
};

// A string list that owns the objects attached to its lines: Clear and the destructor free them.
// Delete detaches a line without freeing its object, as the plain string list does.
// Name lookups (IndexOf, IndexOfName, Values) ignore case unless CaseSensitive is set.
class TTKStringlist {
public:
    TTKStringlist() = default;
    virtual ~TTKStringlist() { FreeObjects(); }
    TTKStringlist(const TTKStringlist &) = delete;
    TTKStringlist &operator=(const TTKStringlist &) = delete;

    int Count() const { return int(m_lines.size()); }
    QString Strings(int index) const { return m_lines.at(index).text; }
    QString operator[](int index) const { return m_lines.at(index).text; }
    void SetString(int index, const QString &text) { m_lines[index].text = text; }
    TTKObject *Objects(int index) const { return m_lines.at(index).object; }
    void SetObject(int index, TTKObject *object) { m_lines[index].object = object; }
    template <class T> T *ObjectAs(int index) const { return dynamic_cast<T *>(Objects(index)); }

    int Add(const QString &text) { return AddObject(text, nullptr); }
    int AddObject(const QString &text, TTKObject *object);
    void AddStrings(const QStringList &lines);
    void Insert(int index, const QString &text) { InsertObject(index, text, nullptr); }
    void InsertObject(int index, const QString &text, TTKObject *object);
    void Delete(int index) { m_lines.removeAt(index); }
    void Exchange(int a, int b) { m_lines.swapItemsAt(a, b); }
    void Move(int from, int to) { m_lines.move(from, to); }
    virtual void Clear();

    int IndexOf(const QString &text) const;
    int IndexOfObject(const TTKObject *object) const;
    // "name=value" lines
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    int IndexOfName(const QString &name) const;
    QString Values(const QString &name) const;
    void SetValue(const QString &name, const QString &value);

    // Sorted lists keep their lines in order on Add (objects move with their lines).
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    void Sort();
    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool on) { m_caseSensitive = on; }

    QStringList ToStringList() const;
    QString Text() const; // lines joined, each ended by "\n"
    void SetText(const QString &text);
    QString CommaText() const;

private:
    struct Line {
        QString text;
        TTKObject *object = nullptr;
    };
    void FreeObjects();
    int Compare(const QString &a, const QString &b) const;

    QList<Line> m_lines;
    bool m_sorted = false;
    bool m_caseSensitive = false;
};
