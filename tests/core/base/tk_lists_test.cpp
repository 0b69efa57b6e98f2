/*
 * Checks who frees the objects held by the list classes, how the list cursor moves, and how the
 * string list looks up, sorts and converts its lines. Ownership is measured with Tracked, which
 * adds one to a counter of the test whenever it is destroyed. A plain TTKList leaves its objects
 * alone unless asked to free them, while TTKCollection and TTKStringlist also free theirs when
 * they are destroyed.
 */
#include "core/base/tk_lists.h"

#include <gtest/gtest.h>

namespace {

// Counts its destructions, so that tests see each object freed exactly once.
class Tracked : public TtnkString {
public:
    Tracked(const QString &name, int *freed) : TtnkString(name), m_freed(freed) {}
    // The override compiles only because the base destructor is virtual, which is also what lets a
    // delete through a base pointer reach this count.
    ~Tracked() override { ++*m_freed; }

private:
    // Borrowed from the test and written in the destructor, so the counter has to outlive the
    // object.
    int *m_freed;
};

QString text(TTKObject *object)
{
    auto *s = dynamic_cast<TtnkString *>(object);
    return s ? s->GetText() : QStringLiteral("<none>");
}

} // namespace

TEST(ItemObjects, TextAndId)
{
    TtnkString s("Hamburg");
    s.SetText("Bremen");
    EXPECT_EQ(s.GetText(), "Bremen");
    TtnkID id(-42);
    EXPECT_EQ(TtnkID::GetID(&id), -42);
    // An object of another class and a null pointer both read as id 0.
    EXPECT_EQ(TtnkID::GetID(&s), 0);
    EXPECT_EQ(TtnkID::GetID(nullptr), 0);
}

// ---------------------------------------------------------------------------
// TTKList

TEST(TTKList, EmptyListGivesNoneEverywhere)
{
    TTKList list;
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
    EXPECT_EQ(list.Next(), nullptr);
    EXPECT_EQ(list.Prev(), nullptr);
    EXPECT_EQ(list.Current(), nullptr);
    // An empty list also reports cursor 0, so the number does not prove that there is a current
    // object.
    EXPECT_EQ(list.Cursor(), 0);
}

TEST(TTKList, CursorWalksAndClamps)
{
    int freed = 0;
    TTKCollection list;
    for (const char *name : {"A", "B", "C"})
        list.Add(new Tracked(name, &freed));

    EXPECT_EQ(text(list.First()), "A");
    EXPECT_EQ(text(list.Next()), "B");
    EXPECT_EQ(text(list.Next()), "C");
    // Running off the end returns null but leaves the cursor on the last object, as Current shows
    // next.
    EXPECT_EQ(list.Next(), nullptr);
    EXPECT_EQ(text(list.Current()), "C");
    // An index out of range returns null and still moves the cursor, to the nearest end: -5 goes
    // to 0, and 7 further down goes to 2.
    EXPECT_EQ(list.GoTo(-5), nullptr);
    EXPECT_EQ(list.Cursor(), 0);
    EXPECT_EQ(text(list.Current()), "A");
    EXPECT_EQ(list.Prev(), nullptr);
    EXPECT_EQ(list.Cursor(), 0);
    EXPECT_EQ(text(list.Last()), "C");
    EXPECT_EQ(text(list.Prev()), "B");
    EXPECT_EQ(list.GoTo(7), nullptr);
    EXPECT_EQ(list.Cursor(), 2);

    QStringList visited;
    for (TTKObject *o = list.First(); o; o = list.Next())
        visited << text(o);
    EXPECT_EQ(visited, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(list.Cursor(), 2);
    EXPECT_EQ(freed, 0);
}

TEST(TTKList, FreesOnlyOnRequest)
{
    int freed = 0;
    // Lives on the stack, so a list that deleted it would be an error in itself.
    Tracked outside("outside", &freed);
    auto *a = new Tracked("A", &freed);
    auto *b = new Tracked("B", &freed);
    auto *c = new Tracked("C", &freed);
    {
        TTKList list;
        list.Add(a);
        list.Add(b);
        list.Add(c);
        // An object that is not in the list gives -1 and is not freed.
        EXPECT_EQ(list.FreeObject(&outside), -1);
        EXPECT_EQ(list.Count(), 3);
        // The result is the index the object had. With B gone C moves up from 2 to 1, which Remove
        // returns below.
        EXPECT_EQ(list.FreeObject(b), 1);
        EXPECT_EQ(freed, 1);
        EXPECT_EQ(list.Remove(c), 1); // removed, not freed
        EXPECT_EQ(freed, 1);
        // C goes back in so that FreeAndClear has A and C to free, taking the count from 1 to 3.
        list.Add(c);
        list.FreeAndClear();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(freed, 3);
        list.Add(&outside);
    } // a plain list frees nothing when it goes
    EXPECT_EQ(freed, 3);
    EXPECT_EQ(outside.GetText(), "outside");
}

TEST(TTKCollection, FreesItsObjectsWhenDestroyed)
{
    int freed = 0;
    {
        TTKCollection collection;
        for (int i = 0; i < 4; ++i)
            collection.Add(new Tracked(QString::number(i), &freed));
        // The freed object also leaves the collection; the destructor then frees the other three,
        // 1 + 3 = 4.
        collection.FreeObject(collection[0]);
        EXPECT_EQ(freed, 1);
    }
    EXPECT_EQ(freed, 4);
}

// ---------------------------------------------------------------------------
// TTKStringlist

TEST(TTKStringlist, ClearAndDestructionFreeEachObjectOnce)
{
    int freed = 0;
    {
        TTKStringlist list;
        list.AddObject("one", new Tracked("1", &freed));
        list.Add("no object");
        list.AddObject("two", new Tracked("2", &freed));
        list.Clear();
        EXPECT_EQ(freed, 2);
        EXPECT_EQ(list.Count(), 0);
        // Clearing again finds nothing left, so an object freed twice would show as a count above
        // 2.
        list.Clear();
        EXPECT_EQ(freed, 2);
        list.AddObject("three", new Tracked("3", &freed));
    }
    EXPECT_EQ(freed, 3);
}

TEST(TTKStringlist, LookupsNamesAndSorting)
{
    // Declared before the lists and so destroyed after them; the sorted list still frees its
    // tracked objects at the end of the test.
    int freed = 0;
    TTKStringlist list;
    list.Add("Call=DL1ABC");
    list.Add("Name=Jürgen");
    EXPECT_EQ(list.IndexOf("name=jürgen"), 1);
    EXPECT_EQ(list.Values("CALL"), "DL1ABC");
    EXPECT_EQ(list.Names(1), "Name");
    // The whole line is rewritten with the name as passed, so "Call" becomes "call". A name that
    // is not found, as below, adds a new line.
    list.SetValue("call", "DK0XYZ");
    EXPECT_EQ(list.Strings(0), "call=DK0XYZ");
    list.SetValue("QTH", "Köln");
    EXPECT_EQ(list.Count(), 3);

    TTKStringlist sorted;
    sorted.SetSorted(true);
    auto *b = new Tracked("b", &freed);
    sorted.AddObject("beta", b);
    sorted.AddObject("Alpha", new Tracked("a", &freed));
    sorted.Add("gamma");
    EXPECT_EQ(sorted.ToStringList(), (QStringList{"Alpha", "beta", "gamma"}));
    // The object moves with its string: "beta" was added first, at 0, and slid to 1 when "Alpha"
    // came in.
    EXPECT_EQ(sorted.Objects(1), b);
    EXPECT_EQ(sorted.IndexOfObject(b), 1);
    EXPECT_EQ(sorted.CommaText(), "Alpha,beta,gamma");
    sorted.Add("with blank");
    EXPECT_EQ(sorted.CommaText(), "Alpha,beta,gamma,\"with blank\"");

    TTKStringlist fromText;
    // Both "\r\n" and "\n" end a line. An empty line in the middle is kept, but the final break
    // adds no further entry.
    fromText.SetText("a\r\nb\n\nc\n");
    EXPECT_EQ(fromText.ToStringList(), (QStringList{"a", "b", "", "c"}));
    EXPECT_EQ(fromText.Text(), "a\nb\n\nc\n");
}
