/*
 * Exercises the component, set, string-list and collection classes with gtest cases that build
 * small object trees, change them and tear them down. The component helper classes here write
 * destructor runs or Notification calls into a log or counter owned by the test. That lets the
 * order of destruction and the number of opInsert and opRemove messages be checked after the
 * objects are gone. The string-list cases are tables of text and item vectors, each run through a
 * fresh list and, where it round-trips, parsed back. The collection tests log through overridden
 * Added, Deleting and Update hooks. A testing counter of removal steps checks that releasing n
 * items takes n lookups.
 */
#include "platform/vcl/Classes.h"
#include "platform/vcl/ClassesTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vcl;

namespace {

// A component that logs its destruction and the notifications it receives.
class TLogged : public TComponent {
public:
    // The log is held by pointer, not owned. Each test declares its vector before the components,
    // so the vector is destroyed after them and the destructor's push_back stays valid.
    TLogged(TComponent* owner, std::string tag, std::vector<std::string>* log)
        : TComponent(owner), FTagText(std::move(tag)), FLog(log) {}
    // This runs in the derived destructor body, before the base TComponent destructor frees the
    // owned components. That is why an owner's entry comes before its children's in the log.
    ~TLogged() override { FLog->push_back("free " + FTagText); }

    // Every Notification call, in arrival order, as (component, operation) pairs; CountSeen
    // filters it.
    std::vector<std::pair<TComponent*, TOperation>> Seen;
    bool SawOwnerDestroying = false;

protected:
    // The call is recorded first and then passed on to TComponent::Notification, so the base
    // handling still happens.
    void Notification(TComponent* c, TOperation op) override {
        Seen.emplace_back(c, op);
        // Owner() is checked for null first, because an unowned component has no owner state to
        // read.
        if (Owner() && Owner()->ComponentState().Contains(TComponentStateFlag::csDestroying))
            SawOwnerDestroying = true;
        TComponent::Notification(c, op);
    }

private:
    std::string FTagText;
    std::vector<std::string>* FLog;
};

// Counts the recorded pairs that match both the pointer and the operation. The pointer is only
// compared, never dereferenced, so it may name a component that is already deleted.
int CountSeen(const TLogged& c, TComponent* target, TOperation op) {
    int n = 0;
    for (auto& [comp, o] : c.Seen)
        n += (comp == target && o == op) ? 1 : 0;
    return n;
}

} // namespace

// Builds owner -> {a -> {a1}, b, c}. Only direct children count, so ComponentCount is 3 though
// four components hang below owner, and a, added first, sits at index 0.
TEST(ComponentTest, OwnerDeletesWhatItOwnsNewestFirst) {
    std::vector<std::string> log;
    // owner has no owner, so the test deletes it itself; every other component here is freed
    // through it.
    auto* owner = new TLogged(nullptr, "owner", &log);
    auto* a = new TLogged(owner, "a", &log);
    new TLogged(a, "a1", &log);
    new TLogged(owner, "b", &log);
    new TLogged(owner, "c", &log);
    EXPECT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(a->ComponentIndex(), 0);
    delete owner;
    // The owner's own destructor body runs first; then the owned ones, newest first, each
    // taking its own owned components with it.
    EXPECT_EQ(log,
              (std::vector<std::string>{"free owner", "free c", "free b", "free a", "free a1"}));
}

// a is already present when b arrives, so a hears of b's insertion once. Deleting b directly must
// both shrink the owner's list and tell a with opRemove.
TEST(ComponentTest, DeletingAnOwnedComponentRemovesItAndTellsTheSiblings) {
    std::vector<std::string> log;
    TLogged owner(nullptr, "owner", &log);
    auto* a = new TLogged(&owner, "a", &log);
    auto* b = new TLogged(&owner, "b", &log);
    EXPECT_EQ(CountSeen(*a, b, TOperation::opInsert), 1);
    delete b;
    EXPECT_EQ(owner.ComponentCount(), 1);
    // b is dangling here, which is fine because CountSeen only compares the pointer.
    EXPECT_EQ(CountSeen(*a, b, TOperation::opRemove), 1);
}

// By these cases, a name may start with a letter or underscore and go on with letters, digits or
// underscores. A leading digit, a blank, a non-ASCII letter and a dot are refused; the empty name
// is accepted.
TEST(ComponentTest, NamesFollowTheIdentifierAndUniquenessRules) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    struct Case {
        std::string name;
        bool ok;
    };
    for (const Case& c : std::vector<Case>{{"Button1", true},
                                           {"_x", true},
                                           {"", true},
                                           {"1Button", false},
                                           {"Button 1", false},
                                           {"Bütton", false},
                                           {"a.b", false}}) {
        if (c.ok) {
            EXPECT_NO_THROW(a->SetName(c.name)) << c.name;
            EXPECT_EQ(a->Name(), c.name);
        } else {
            // A refused name must throw EComponentError with the quoted message; ADD_FAILURE is
            // reached only if SetName returned normally.
            try {
                a->SetName(c.name);
                ADD_FAILURE() << c.name << " accepted";
            } catch (const EComponentError& e) {
                EXPECT_EQ(std::string(e.what()), "'" + c.name + "' is not a valid component name");
            }
        }
    }
    // Uniqueness among siblings ignores case. b may not take EDIT1 while a holds Edit1, but a may
    // recase its own name.
    a->SetName("Edit1");
    try {
        b->SetName("EDIT1");
        ADD_FAILURE() << "duplicate accepted";
    } catch (const EComponentError& e) {
        EXPECT_STREQ(e.what(), "A component named EDIT1 already exists");
    }
    EXPECT_NO_THROW(a->SetName("EDIT1")); // its own name in another case
    // Lookup also ignores case, and the empty name finds nothing even though unnamed siblings
    // exist.
    EXPECT_EQ(owner.FindComponent("edit1"), a);
    EXPECT_EQ(owner.FindComponent(""), nullptr);
    // Two unnamed components may share an owner.
    EXPECT_NO_THROW(new TComponent(&owner));
}

TEST(ComponentTest, InsertComponentMovesOwnershipAndChecksTheName) {
    TComponent first(nullptr), second(nullptr);
    auto* c = new TComponent(&first);
    c->SetName("Shared");
    auto* other = new TComponent(&second);
    other->SetName("Shared");
    // second already owns a component named Shared, so the insert throws before c is detached from
    // first.
    EXPECT_THROW(second.InsertComponent(c), EComponentError);
    EXPECT_EQ(c->Owner(), &first); // a refused move changes nothing
    other->SetName("Other");
    // With the clash renamed away, the move goes through: first drops to 0 children and second
    // rises to 2.
    second.InsertComponent(c);
    EXPECT_EQ(c->Owner(), &second);
    EXPECT_EQ(first.ComponentCount(), 0);
    EXPECT_EQ(second.ComponentCount(), 2);
    // Putting c's own owner under c would form a cycle, so it is refused.
    EXPECT_THROW(c->InsertComponent(&second), EComponentError); // would own its owner
}

TEST(ComponentTest, FreeNotificationWorksBothWaysAndCanBeRemoved) {
    std::vector<std::string> log;
    TLogged formA(nullptr, "formA", &log), formB(nullptr, "formB", &log);
    auto* watcher = new TLogged(&formA, "watcher", &log);
    auto* target = new TLogged(&formB, "target", &log);
    auto* other = new TLogged(&formB, "other", &log);

    // target belongs to another owner, so only this link can tell watcher of its deletion.
    watcher->FreeNotification(target);
    delete target;
    EXPECT_EQ(CountSeen(*watcher, target, TOperation::opRemove), 1);

    // Two-way: the partner hears of the side that asked, too.
    watcher->FreeNotification(other);
    watcher->Seen.clear();
    delete watcher;
    // other hears of watcher's deletion even though only watcher asked for the link.
    EXPECT_EQ(CountSeen(*other, watcher, TOperation::opRemove), 1);

    auto* w2 = new TLogged(&formA, "w2", &log);
    auto* t2 = new TLogged(&formB, "t2", &log);
    w2->FreeNotification(t2);
    // With the link removed before t2 goes, w2 receives no opRemove for it.
    w2->RemoveFreeNotification(t2);
    delete t2;
    EXPECT_EQ(CountSeen(*w2, t2, TOperation::opRemove), 0);
}

// a and b share an owner and are also linked, so b's deletion could reach a by both routes; a must
// still count one opRemove.
TEST(ComponentTest, SiblingsLinkedByFreeNotificationAreToldOnce) {
    std::vector<std::string> log;
    TLogged owner(nullptr, "owner", &log);
    auto* a = new TLogged(&owner, "a", &log);
    auto* b = new TLogged(&owner, "b", &log);
    a->FreeNotification(b);
    delete b;
    EXPECT_EQ(CountSeen(*a, b, TOperation::opRemove), 1);

    // The same when the owner deletes them: c (newest) goes first and a hears of it once.
    auto* c = new TLogged(&owner, "c", &log);
    a->FreeNotification(c);
    // Frees c first, as the newest, then a. owner is a stack object and stays alive with an empty
    // list.
    owner.DestroyComponents();
    EXPECT_EQ(owner.ComponentCount(), 0);
}

namespace {
// Its destructor reports whether it still has an owner and whether the owner still lists it. The
// test expects only "unowned", so the owner detaches each child before deleting it.
class TOwnerProbe : public TComponent {
public:
    TOwnerProbe(TComponent* owner, std::vector<std::string>* log) : TComponent(owner), FLog(log) {}
    ~TOwnerProbe() override {
        FLog->push_back(Owner() ? "owned" : "unowned");
        if (TComponent* o = Owner())
            for (int i = 0; i < o->ComponentCount(); ++i)
                if (o->Components(i) == this) FLog->push_back("still listed");
    }

private:
    std::vector<std::string>* FLog;
};

// Counts the removals of one watched component into a counter that outlives it.
class TCounting : public TComponent {
public:
    TCounting(TComponent* owner, int* counter) : TComponent(owner), FCounter(counter) {}
    // Only opRemove for this exact pointer is counted.
    TComponent* Watched = nullptr;

protected:
    void Notification(TComponent* c, TOperation op) override {
        if (op == TOperation::opRemove && c == Watched) ++*FCounter;
        TComponent::Notification(c, op);
    }

private:
    // Points at an int in the test, so the count survives this component's deletion.
    int* FCounter;
};
} // namespace

// owner frees partner (newest), then watcher, then the probe. watcher hears of partner once,
// although they are linked and share an owner. outsider, outside the tree, hears of watcher once
// through its link. The probe goes last and finds itself unowned.
TEST(ComponentTest, AnOwnedComponentLeavesItsOwnerBeforeItIsDestroyed) {
    std::vector<std::string> log;
    int siblingHeard = 0, outsiderHeard = 0;
    auto* owner = new TComponent(nullptr);
    new TOwnerProbe(owner, &log);
    auto* watcher = new TCounting(owner, &siblingHeard);
    auto* partner = new TCounting(owner, &siblingHeard); // newest: deleted first
    watcher->Watched = partner;
    watcher->FreeNotification(partner);
    // outsider lives on the stack past the delete of owner, so it is alive to receive watcher's
    // removal.
    TCounting outsider(nullptr, &outsiderHeard);
    outsider.Watched = watcher;
    outsider.FreeNotification(watcher);
    delete owner;
    EXPECT_EQ(log, (std::vector<std::string>{"unowned"}));
    EXPECT_EQ(siblingHeard, 1);  // the partner sharing the owner: once
    EXPECT_EQ(outsiderHeard, 1); // a partner elsewhere: once
}

namespace {
// Records what it is told while its owner is being destroyed.
class TWatcher : public TComponent {
public:
    TWatcher(TComponent* owner, std::vector<std::string>* log) : TComponent(owner), FLog(log) {}

protected:
    // Logs only removals heard while the owner carries csDestroying, and adds "(me too)" when this
    // component is flagged as well. That shows every owned component is flagged before the first
    // one goes.
    void Notification(TComponent* c, TOperation op) override {
        if (op == TOperation::opRemove && Owner() &&
            Owner()->ComponentState().Contains(TComponentStateFlag::csDestroying))
            FLog->push_back(
                "removed " + c->Name() +
                (ComponentState().Contains(TComponentStateFlag::csDestroying) ? " (me too)" : ""));
        TComponent::Notification(c, op);
    }

private:
    std::vector<std::string>* FLog;
};
} // namespace

TEST(ComponentTest, OwnedComponentsAreToldOfSiblingsGoingWhileTheOwnerIsDestroyed) {
    std::vector<std::string> log;
    auto* owner = new TComponent(nullptr);
    (new TWatcher(owner, &log))->SetName("A");
    (new TWatcher(owner, &log))->SetName("B");
    (new TComponent(owner))->SetName("C");
    // Frees C, then B, then A. A has no sibling left to hear of its own removal, so only three
    // entries are expected.
    delete owner;
    // C goes first (newest) and A and B hear of it; then B, and A hears of it. All of them
    // already carry csDestroying.
    EXPECT_EQ(log, (std::vector<std::string>{"removed C (me too)", "removed C (me too)",
                                             "removed B (me too)"}));
}

// csDesigning set on the owner reaches existing children and children created later; clearing it
// clears it on the children too.
TEST(ComponentTest, DesigningPassesToOwnedComponents) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    owner.SetDesigning(true);
    EXPECT_TRUE(a->ComponentState().Contains(TComponentStateFlag::csDesigning));
    auto* b = new TComponent(&owner);
    EXPECT_TRUE(b->ComponentState().Contains(TComponentStateFlag::csDesigning));
    owner.SetDesigning(false);
    EXPECT_FALSE(a->ComponentState().Contains(TComponentStateFlag::csDesigning));
}

// A TComponentRef reads null once its target is destroyed, whether the target is deleted directly
// or goes with its owner. Copies made earlier also become null, and a null ref tests false.
TEST(ComponentTest, WeakReferenceBecomesNullWhenTheTargetGoes) {
    auto* owner = new TComponent(nullptr);
    auto* a = new TComponent(owner);
    TComponentRef<TComponent> ra = a, rOwner = owner, copy;
    copy = ra;
    EXPECT_EQ(ra.Get(), a);
    delete a;
    EXPECT_EQ(ra.Get(), nullptr);
    EXPECT_FALSE(copy);
    auto* b = new TComponent(owner);
    TComponentRef<TComponent> rb = b;
    // Takes b with it, so rb and rOwner both read null afterwards.
    delete owner; // b goes with its owner
    EXPECT_EQ(rb.Get(), nullptr);
    EXPECT_EQ(rOwner.Get(), nullptr);
}

// There is no conversion from a component to a string list, so Assign throws EConvertError naming
// both classes; a null source throws too.
TEST(PersistentTest, AssignBetweenUnrelatedClassesFails) {
    TStringList list;
    TComponent comp(nullptr);
    try {
        list.Assign(&comp);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a TComponent to a TStringList");
    }
    EXPECT_THROW(list.Assign(nullptr), EConvertError);
    EXPECT_EQ(list.ClassName(), "TStringList");
}

enum class TSide { sdLeft, sdTop, sdRight, sdBottom };

TEST(SetTest, MembershipOperatorsComparisonAndIteration) {
    // A set keeps members, not insertion order; iteration follows the enum's declaration order.
    TSet<TSide> s{TSide::sdBottom, TSide::sdLeft};
    EXPECT_TRUE(s.Contains(TSide::sdLeft));
    EXPECT_FALSE(s.Contains(TSide::sdTop));
    // Include and Exclude return the set so calls chain; s becomes {sdTop, sdBottom}.
    s.Include(TSide::sdTop).Exclude(TSide::sdLeft);
    std::vector<TSide> order(s.begin(), s.end());
    EXPECT_EQ(order, (std::vector<TSide>{TSide::sdTop, TSide::sdBottom}));
    TSet<TSide> all{TSide::sdLeft, TSide::sdTop, TSide::sdRight, TSide::sdBottom};
    // - is difference, * intersection, + union and <= subset: {Left,Top,Right,Bottom} -
    // {Top,Bottom} gives {Left,Right}.
    EXPECT_EQ(all - s, (TSet<TSide>{TSide::sdLeft, TSide::sdRight}));
    EXPECT_EQ(all * s, s);
    EXPECT_EQ(s + TSet<TSide>{TSide::sdLeft},
              (TSet<TSide>{TSide::sdLeft, TSide::sdTop, TSide::sdBottom}));
    EXPECT_TRUE(s <= all);
    EXPECT_FALSE(all <= s);
    EXPECT_TRUE(TSet<TSide>().Empty());
    EXPECT_EQ(all.Count(), 4);
}

// --- String lists ---------------------------------------------------------------------------

namespace {
// Copies the items into a vector so whole lists can be compared in one EXPECT.
std::vector<std::string> Items(const TStrings& s) {
    std::vector<std::string> v;
    for (int i = 0; i < s.Count(); ++i)
        v.push_back(s.Strings(i));
    return v;
}
// Clears first and adds one by one, so the list's sorting and duplicate rules apply to each item.
void Fill(TStrings& s, const std::vector<std::string>& v) {
    s.Clear();
    for (auto& x : v)
        s.Add(x);
}
} // namespace

// Items holding a blank, comma, quote or control character such as tab are quoted, with inner
// quotes doubled; non-ASCII bytes alone need none. A lone empty item is quoted to tell it from an
// empty list, while an empty item between others is written as nothing between two commas.
TEST(StringListTest, CommaTextQuotesWhatNeedsIt) {
    struct Case {
        std::vector<std::string> items;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "b"}, "a,b"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"a,b"}, "\"a,b\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"a", "", "b"}, "a,,b"},
        {{"tab\there"}, "\"tab\there\""},
        {{"ümlaut"}, "ümlaut"},
    };
    for (const Case& c : cases) {
        TStringList list;
        Fill(list, c.items);
        EXPECT_EQ(list.CommaText(), c.text);
        // Parsing the text back must give the same items.
        TStringList back;
        back.SetCommaText(c.text);
        EXPECT_EQ(Items(back), c.items) << c.text;
    }
}

// Without strict mode, blanks also split items and surrounding blanks are dropped; with it, only
// the delimiter splits and blanks are kept. A quoted part ends at its closing quote and what
// follows starts a new item. An unterminated quote runs to the end, and a trailing delimiter adds
// an empty last item.
TEST(StringListTest, ParsingDelimitedText) {
    struct Case {
        std::string text;
        bool strict;
        char delimiter;
        std::vector<std::string> items;
    };
    const std::vector<Case> cases = {
        // Blanks separate unless the delimiter is strict.
        {"a b,c", false, ',', {"a", "b", "c"}},
        {"a b,c", true, ',', {"a b", "c"}},
        {"  a ,  b  ", false, ',', {"a", "b"}},
        {"  a ,  b  ", true, ',', {"  a ", "  b  "}},
        {"a,", false, ',', {"a", ""}},
        {",a", true, ',', {"", "a"}},
        {"\"a\"b;c", false, ';', {"a", "b", "c"}},
        {"\"x;y\";z", false, ';', {"x;y", "z"}},
        {"\"unterminated", false, ',', {"unterminated"}},
        {"\"a\"\"b\"", false, ',', {"a\"b"}},
        {"a|b||c", true, '|', {"a", "b", "", "c"}},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.SetStrictDelimiter(c.strict);
        list.SetDelimiter(c.delimiter);
        list.SetDelimitedText(c.text);
        EXPECT_EQ(Items(list), c.items) << c.text;
    }
}

// Strict mode writes blanks bare, but an item holding the delimiter or quote char is still quoted,
// and the quote char inside is doubled, so it's becomes 'it''s'.
TEST(StringListTest, StrictDelimiterDoesNotQuoteBlanks) {
    TStringList list;
    list.SetStrictDelimiter(true);
    Fill(list, {"a b", "c"});
    EXPECT_EQ(list.CommaText(), "a b,c");
    list.SetDelimiter(';');
    list.SetQuoteChar('\'');
    Fill(list, {"x;y", "it's"});
    EXPECT_EQ(list.DelimitedText(), "'x;y';'it''s'");
    TStringList back;
    // The reader needs the same strict, delimiter and quote settings to rebuild the items.
    back.SetStrictDelimiter(true);
    back.SetDelimiter(';');
    back.SetQuoteChar('\'');
    back.SetDelimitedText(list.DelimitedText());
    EXPECT_EQ(Items(back), Items(list));
}

// CR LF, LF and lone CR all end a line, and a final break adds no empty item. Text writes LF after
// every item, including the last; a blank line between breaks stays as an empty item.
TEST(StringListTest, TextSplitsAtEveryLineBreakKind) {
    TStringList list;
    list.SetText("one\r\ntwo\nthree\rfour\n");
    EXPECT_EQ(Items(list), (std::vector<std::string>{"one", "two", "three", "four"}));
    EXPECT_EQ(list.Text(), "one\ntwo\nthree\nfour\n");
    list.SetText("a\n\nb");
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "", "b"}));
}

// Name and value split at the first '=', so Caption=a=b has value a=b, and name lookup ignores
// case. Setting an unknown name appends name=value; setting an empty value deletes the item, so
// three items plus Height minus Width leaves three.
TEST(StringListTest, NamesAndValues) {
    TStringList list;
    Fill(list, {"Width=10", "Caption=a=b", "plain"});
    EXPECT_EQ(list.Values("width"), "10");
    EXPECT_EQ(list.Values("Caption"), "a=b");
    EXPECT_EQ(list.Names(2), "");
    EXPECT_EQ(list.Values("missing"), "");
    list.SetValues("Height", "5");
    EXPECT_EQ(list.Strings(3), "Height=5");
    list.SetValues("Width", "");
    EXPECT_EQ(list.IndexOfName("Width"), -1);
    EXPECT_EQ(list.Count(), 3);
}

// Sorted adds place items in case-insensitive order, and the attached object moves with its
// string.
TEST(StringListTest, SortedListsKeepOrderAndHandleDuplicates) {
    TStringList list;
    TObject tag;
    list.SetSorted(true);
    list.Add("pear");
    list.AddObject("Apple", &tag);
    list.Add("banana");
    EXPECT_EQ(Items(list), (std::vector<std::string>{"Apple", "banana", "pear"}));
    EXPECT_EQ(list.Objects(0), &tag);
    // Under the default dupIgnore, a duplicate in any case returns the existing index; dupError
    // throws and dupAccept adds.
    EXPECT_EQ(list.Add("APPLE"), 0); // dupIgnore: the existing index, nothing added
    EXPECT_EQ(list.Count(), 3);
    list.SetDuplicates(TDuplicates::dupError);
    EXPECT_THROW(list.Add("apple"), EStringListError);
    list.SetDuplicates(TDuplicates::dupAccept);
    list.Add("apple");
    EXPECT_EQ(list.Count(), 4);
    // Index 2, because the accepted apple now sits before banana.
    EXPECT_EQ(list.IndexOf("BANANA"), 2);
    // Positional insertion and moves would break the sort, so both throw, and the refused move
    // drops nothing.
    EXPECT_THROW(list.Insert(0, "x"), EStringListError);
    EXPECT_THROW(list.Move(0, 2), EStringListError);
    EXPECT_EQ(list.Count(), 4); // a refused move loses nothing
    // After the switch, IndexOf matches case exactly and the order reads Apple, apple, banana,
    // pear.
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf("BANANA"), -1);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"Apple", "apple", "banana", "pear"}));
    EXPECT_THROW(list.Strings(9), EStringListError);
}

// Each change outside an update fires OnChanging then OnChange.
TEST(StringListTest, ChangeEventsAreBracketedByUpdates) {
    TStringList list;
    std::string events;
    list.OnChanging = [&](TObject* s) {
        EXPECT_EQ(s, &list);
        events += "<";
    };
    list.OnChange = [&](TObject*) { events += ">"; };
    list.Add("a");
    list.Add("b");
    EXPECT_EQ(events, "<><>");
    events.clear();
    // Inside nested updates, the first change fires OnChanging once, and OnChange waits for the
    // outermost EndUpdate.
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add("c");
    list.Delete(0);
    list.EndUpdate();
    EXPECT_EQ(events, "<");
    list.EndUpdate();
    EXPECT_EQ(events, "<>");
    events.clear();
    // A move counts as one change: [b, c] after the delete becomes [c, b].
    list.Move(0, 1);
    EXPECT_EQ(events, "<>");
    EXPECT_EQ(Items(list), (std::vector<std::string>{"c", "b"}));
}

// Assign replaces the old items, copies the object pointers (the same TObject, not a new one) and
// the strict setting, after which Equals holds.
TEST(StringListTest, AssignCopiesStringsObjectsAndSettings) {
    TStringList a, b;
    TObject o;
    a.AddObject("x", &o);
    a.SetStrictDelimiter(true);
    b.Add("old");
    b.Assign(&a);
    EXPECT_EQ(Items(b), (std::vector<std::string>{"x"}));
    EXPECT_EQ(b.Objects(0), &o);
    EXPECT_TRUE(b.StrictDelimiter());
    EXPECT_TRUE(a.Equals(b));
}

// --- Collections ----------------------------------------------------------------------------

namespace {
class TNamedItem : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    std::string Text;
    // Changed(false) reports this item alone, as "update <ID>" when no update is open.
    void Touch() { Changed(false); }
};
class TOtherItem : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
};

class TLoggedCollection : public TCollection {
public:
    // With TNamedItem as the item class, Add and Insert create TNamedItem objects.
    explicit TLoggedCollection(TPersistent* owner)
        : TCollection(owner, TCollectionItemClass::Of<TNamedItem>()) {}
    std::vector<std::string> Log;

protected:
    // The cast check requires Added to run once the item is fully built, not from its base
    // constructor.
    void Added(TCollectionItem* item) override {
        // Items made by Add are complete when announced.
        EXPECT_NE(dynamic_cast<TNamedItem*>(item), nullptr);
        Log.push_back("added " + std::to_string(item->ID()));
    }
    void Deleting(TCollectionItem* item) override {
        Log.push_back("deleting " + std::to_string(item->ID()));
    }
    void Update(TCollectionItem* item) override {
        Log.push_back(item ? "update " + std::to_string(item->ID()) : "update all");
    }
};
} // namespace

// IDs are handed out in creation order: a=0, b=1, x=2, while Insert(0) puts x in front.
TEST(CollectionTest, AddInsertDeleteAndIDs) {
    TComponent owner(nullptr);
    TLoggedCollection c(&owner);
    EXPECT_EQ(c.Owner(), &owner);
    EXPECT_EQ(c.ItemClass().Name(), "TNamedItem");
    auto* a = c.Add();
    auto* b = c.Add();
    auto* x = c.Insert(0);
    EXPECT_EQ(x->Index(), 0);
    EXPECT_EQ(a->Index(), 1);
    EXPECT_EQ(x->ID(), 2);
    EXPECT_NE(dynamic_cast<TNamedItem*>(x), nullptr);
    c.Log.clear();
    // Deleting calls the Deleting hook for the item, then an update for the whole collection.
    c.Delete(1); // a
    EXPECT_EQ(c.Log, (std::vector<std::string>{"deleting 0", "update all"}));
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(c.Items(1), b);
    delete b; // an item deleted directly leaves its collection
    EXPECT_EQ(c.Count(), 1);
    // Three IDs were issued before, so the next is 3 even though only one item remains.
    EXPECT_EQ(c.Add()->ID(), 3); // IDs are never reused
    EXPECT_EQ(c.FindItemID(2), x);
    EXPECT_THROW(c.Items(5), EListError);
}

// Added still fires during an update, but Update is held until the outermost EndUpdate, which
// sends a single update all; Touch inside the update adds nothing.
TEST(CollectionTest, UpdateFollowsTheOutermostEndUpdate) {
    TLoggedCollection c(nullptr);
    c.BeginUpdate();
    c.BeginUpdate();
    c.Add();
    auto* item = static_cast<TNamedItem*>(c.Add());
    item->Touch();
    c.EndUpdate();
    EXPECT_EQ(c.Log, (std::vector<std::string>{"added 0", "added 1"}));
    c.EndUpdate();
    EXPECT_EQ(c.Log.back(), "update all");
    EXPECT_EQ(c.Log.size(), 3u);
    c.Log.clear();
    item->Touch();
    EXPECT_EQ(c.Log, (std::vector<std::string>{"update 1"}));
    c.Log.clear();
    // Clear reports only the collection-wide update.
    c.Clear(); // Clear does not call Deleting
    EXPECT_EQ(c.Log, (std::vector<std::string>{"update all"}));
}

TEST(CollectionTest, MovingItems) {
    TLoggedCollection c(nullptr);
    for (int i = 0; i < 4; ++i)
        static_cast<TNamedItem*>(c.Add())->Text = std::string(1, char('a' + i));
    c.Log.clear();
    // Moving a from index 0 to 2 turns abcd into bcad; a move is reported as a collection-wide
    // update.
    c.Items(0)->SetIndex(2);
    std::string order;
    for (int i = 0; i < c.Count(); ++i)
        order += static_cast<TNamedItem*>(c.Items(i))->Text;
    EXPECT_EQ(order, "bcad");
    EXPECT_EQ(c.Log, (std::vector<std::string>{"update all"}));
    // 4 is past the last index of a 4-item collection, so it throws.
    EXPECT_THROW(c.Items(0)->SetIndex(4), EListError);

    TLoggedCollection other(nullptr);
    TCollectionItem* moved = c.Items(0);
    moved->SetCollection(&other);
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(other.Items(0), moved);

    TCollection foreign(nullptr, TCollectionItemClass::Of<TOtherItem>());
    // The item class differs, so the move is refused and the item stays where it was.
    EXPECT_THROW(moved->SetCollection(&foreign), EListError);
    EXPECT_EQ(moved->Collection(), &other);
}

// Releasing n items must cost n lookups: each item leaves its collection from its destructor,
// and teardown goes from the back, so a lookup from the front made it n * n / 2 (80,000 items
// took seconds, a million did not finish).
TEST(CollectionTest, TeardownAndClearingTakeOneLookupPerItem) {
    // The check counts lookup steps rather than time, so it holds on any machine.
    constexpr int n = 20000;
    struct TCase {
        const char* Name;
        std::function<void(std::unique_ptr<TCollection>&)> Release;
    };
    const TCase cases[] = {
        {"destroy", [](std::unique_ptr<TCollection>& c) { c.reset(); }},
        {"Clear", [](std::unique_ptr<TCollection>& c) { c->Clear(); }},
        {"Clear inside an update",
         [](std::unique_ptr<TCollection>& c) {
             c->BeginUpdate();
             c->Clear();
             c->EndUpdate();
         }},
        {"Assign from an empty collection",
         [](std::unique_ptr<TCollection>& c) {
             TCollection empty(nullptr, TCollectionItemClass::Of<TNamedItem>());
             c->Assign(&empty);
         }},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.Name);
        auto c = std::make_unique<TCollection>(nullptr, TCollectionItemClass::Of<TNamedItem>());
        for (int i = 0; i < n; ++i)
            c->Add();
        // Read as a difference, since the counter accumulates across cases.
        uint64_t before = vcl::testing::CollectionRemoveSteps();
        tc.Release(c);
        EXPECT_EQ(vcl::testing::CollectionRemoveSteps() - before, uint64_t(n));
        // The destroy case leaves c null, so the count is only checked for the others.
        if (c) {
            EXPECT_EQ(c->Count(), 0);
        }
    }
}

// Items can leave from any position. SetCollection(nullptr) detaches without destroying, and
// teardown frees what remains from the back, so IDs 4 then 1 are logged.
TEST(CollectionTest, AnyItemLeavesCleanlyAndTeardownGoesFromTheBack) {
    class TWatched : public TCollectionItem {
    public:
        TWatched(TCollection* c, std::vector<int>* log) : TCollectionItem(c), FLog(log) {}
        ~TWatched() override { FLog->push_back(ID()); }

    private:
        std::vector<int>* FLog;
    };
    std::vector<int> gone;
    auto c = std::make_unique<TCollection>(nullptr, TCollectionItemClass::Of<TCollectionItem>());
    std::vector<TWatched*> items;
    for (int i = 0; i < 6; ++i)
        items.push_back(new TWatched(c.get(), &gone));
    auto ids = [&] {
        std::vector<int> r;
        for (int i = 0; i < c->Count(); ++i)
            r.push_back(c->Items(i)->ID());
        return r;
    };
    delete items[2]; // from the middle, the front and the back
    delete items[0];
    delete items[5];
    EXPECT_EQ(ids(), (std::vector<int>{1, 3, 4}));
    items[3]->SetCollection(nullptr);
    EXPECT_EQ(ids(), (std::vector<int>{1, 4}));
    gone.clear();
    c.reset();
    EXPECT_EQ(gone, (std::vector<int>{4, 1}));
    // items[3] was detached, so the collection did not free it and the test must.
    delete items[3];
}
