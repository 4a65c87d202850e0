/*
 * Keeps one map per thread from a ContactKey to whether those two glyphs meet, so a repeated
 * question is answered without testing again. Every function reaches the map through
 * threadContacts, which returns null once the thread's map is destroyed; the function then records
 * nothing or reports no answer. boundThreadContacts empties the map only past kMaxThreadContacts
 * answers, while forgetThreadContacts always empties it.
 */
#include "geometry/assembly/GlyphContacts.h"

#include <unordered_map>

namespace morvex {
namespace {

struct ContactKeyHash {
    std::size_t operator()(const ContactKey& k) const
    {
        // Folds the fields in one after another, multiplying between steps, so a field's place in
        // the key shapes the hash as well as its value; the final xor brings high bits down into
        // the low bits that buckets use.
        std::uint64_t h = (static_cast<std::uint64_t>(k.faceA) << 32) ^ k.glyphA;
        h = h * 0x9E3779B97F4A7C15ull ^ ((static_cast<std::uint64_t>(k.faceB) << 32) ^ k.glyphB);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(k.quality);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(k.dx);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(k.dy);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// Threads Qt adopted may clear their caches after their thread_local objects are gone; the
// flag, which has no destructor, outlives the map and says so.
thread_local bool t_contactsGone = false;

struct ThreadContacts {
    std::unordered_map<ContactKey, bool, ContactKeyHash> answers;
    ~ThreadContacts() { t_contactsGone = true; }
};

ThreadContacts* threadContacts()
{
    // The flag is checked before the thread_local is named, so a call after the map's destructor
    // has run gets null rather than a destroyed object.
    if (t_contactsGone)
        return nullptr;
    thread_local ThreadContacts contacts;
    return &contacts;
}

}  // namespace

std::optional<bool> knownContact(const ContactKey& key)
{
    ThreadContacts* contacts = threadContacts();
    if (!contacts)
        return std::nullopt;
    const auto found = contacts->answers.find(key);
    if (found == contacts->answers.end())
        return std::nullopt;
    return found->second;
}

void rememberContact(const ContactKey& key, bool meets)
{
    ThreadContacts* contacts = threadContacts();
    if (contacts)
        contacts->answers.emplace(key, meets);
}

void boundThreadContacts()
{
    ThreadContacts* contacts = threadContacts();
    if (contacts && contacts->answers.size() > kMaxThreadContacts)
        contacts->answers = {};
}

void forgetThreadContacts()
{
    if (ThreadContacts* contacts = threadContacts())
        contacts->answers = {};
}

}  // namespace morvex
