// Applying a downloaded release: the pieces of the update thread after the download, the
// file-system helpers it works with, and the package checks.
#pragma once
#include "update/journal.h"
#include <cstdint>
#include <string>
#include <vector>

struct ZipEntry;
struct StepFailure;
struct PackageProof;

// --- the steps after the download (update/apply.cpp) ---
// The release package's place: g_root\cache\update\release.zip, unpacked into ...\x.
std::wstring update_folder();
// Removes what an earlier update left in the update folder and makes it afresh.
void prepare_update_folder();
// Checks the package in the update folder against its proof and tag (update/trust.h), before
// anything is unpacked; then makes room sure, unpacks it, backs up the saves,
// then puts the release in place by journaled renames (update/moves.h) and checks what went
// in, posting each status on the way. The release folder is then the new release with the
// new launcher waiting beside the running one, or it is the old release as it was. exe is the
// running launcher's path. False with the text to show in error; the downloaded package is
// kept for the retry when it was whole and good.
bool apply_package(const std::wstring& tag, const PackageProof& proof, const std::wstring& exe, std::wstring& error);
// What an update cut short before its plan began leaves: the unpack folder and the other
// staging folders, and a backup never finished (named "..._incomplete"). The downloaded
// package stays, for the next update to go on from. Run by a start with no change under way.
void clear_update_leftovers();
// The names an update never writes directly inside the game folder.
const std::vector<std::wstring>& kept_names();
// The version of the release an update last replaced, kept in previous-release ("v0.0.7");
// empty when none is kept.
std::wstring previous_version_text();

// --- the pieces going back and restoring saves share with the update (update/apply.cpp) ---
// Posts the success of the worker of that number (g_upd.worker), unless a Stop has ended it:
// with no text, the release folder changed ("applied": the rebuild and the restart follow);
// with one, what to tell the player.
void post_success(uint64_t worker, const std::wstring& done_text = L"");
// Posts a step of the worker to the panel; applying: nothing may stop it from here on.
void post_status(const std::wstring& text, bool applying = false);
// A path inside the update folder as a journal names it, relative to the release folder; and
// a path of the release folder made relative.
std::wstring in_update_folder(const wchar_t* name);
std::wstring relative(const std::wstring& path);
// "2025-03-09_141502", the local time as backups are named.
std::wstring local_time_text();
// base, or base_2, base_3 ... when that is taken: a backup is never written into another.
std::wstring unused_name(const std::wstring& base);
// What the room is wanted for: the change the message names.
enum class RoomFor { update, going_back, restoring_saves };
// The saves copied into save-backups\<time>_before_<tag> under a name ending "_incomplete",
// compared with them (before gets their hash) and only then given their own name: a folder
// named like a backup is a whole one. False, with the message and nothing left, otherwise.
bool back_up_saves(const std::wstring& tag, std::wstring& backup, uint64_t& before, uint64_t needed,
                   std::wstring& error, RoomFor room = RoomFor::update);
// A release folder's files as a plan puts them in place: staged is where a step takes them
// from, now_at where they are while the plan is made (staged, when empty).
struct PlanInput {
    std::wstring staged;
    std::wstring launcher;  // the running launcher's file name: its own steps
    std::wstring now_at;
    const wchar_t* own_journal = nullptr;  // a journal beside the files, which stays out
};
void move(Journal& j, const std::wstring& from, const std::wstring& to);
// One folder of the release against the game folder: what is there already goes aside into
// the previous release, what is new goes in, a folder that is new goes in whole, and what
// only the game folder has stays. The kept names, the launcher and version.txt stay out.
void plan_folder(Journal& j, const PlanInput& in, const std::wstring& rel);
// What to tell the player when a step of a plan failed (the walk has undone what was done).
std::wstring commit_failure_text(const Journal& j, const StepFailure& f, uint64_t needed,
                                 RoomFor room = RoomFor::update);
// A checked copy of a backup in the update folder (kStagedSaves), for swap_in_saves; false,
// with the Windows error, when it could not be made whole.
bool copy_for_swap(const std::wstring& backup, uint32_t& code);
// The saves as they are move whole to aside and the checked copy takes their place, by two
// journaled renames: whatever happens, gamedata holds the one or the other.
bool swap_in_saves(const std::wstring& aside, const std::wstring& label, StepFailure& f);
// "N files could not be replaced. Close the game and try again."
std::wstring not_replaced_text(int count);

// --- room on the drive (update/space.cpp) ---
// What is left free beyond an update's files, so the game can still write its saves.
constexpr uint64_t kSpareBytes = 64ull << 20;
// The free bytes on the drive of a folder for this user; UINT64_MAX when it cannot be told.
// A seam: tests point it elsewhere.
extern uint64_t (*g_free_space)(const std::wstring& folder);
uint64_t free_space_of(const std::wstring& folder);
// "C:" for a folder on drive C, the share or mount point otherwise.
std::wstring drive_text(const std::wstring& folder);
// "There is not enough free space on drive C: for this update. It needs 1.4 GB and 0.6 GB is
// free. ...", the amount needed rounded up and the free one down.
std::wstring no_room_text(const std::wstring& drive, uint64_t needed, uint64_t free, RoomFor what = RoomFor::update);
// True when the release folder's drive has needed bytes free; false with no_room_text in
// error otherwise. what names the stage in the log.
bool room_for(uint64_t needed, const wchar_t* what, std::wstring& error, RoomFor room = RoomFor::update);
// The same after a stage ran out of room: the message with the figures as they are now.
std::wstring ran_out_of_room(uint64_t needed, const wchar_t* what, RoomFor room = RoomFor::update);
// A Windows error code that says the drive is full.
bool is_disk_full(uint32_t code);

// --- unpacking (update/unpack.cpp) ---
// Unpacks a zip archive into folder, on several threads. False when the archive cannot be
// read, an entry is damaged, a file cannot be written (code then gets the Windows error), or
// any entry's name would not stay inside folder (then nothing is written).
bool unpack_zip(const std::wstring& archive, const std::wstring& folder, uint32_t* code = nullptr);
// The entries of a zip archive's central directory; false when it cannot be read.
bool read_package_directory(const std::wstring& archive, std::vector<ZipEntry>& entries);
// The package's own version.txt, read through those entries without unpacking (update/proof.h).
bool read_package_version(const std::wstring& archive, const std::vector<ZipEntry>& entries, std::wstring& version);
// The size and CRC-32 of a file; false when it cannot be read.
bool file_size_and_crc(const std::wstring& path, uint64_t& size, uint32_t& crc);

// --- folders (update/tree.cpp) ---
// Removes a folder and everything in it. A junction or symbolic link met on the way is
// removed itself; what it points at is left alone. Other reparse points (a cloud provider's
// folders and files) are ordinary ones here, removed with what they hold.
void remove_folder(const std::wstring& dir);
// Removes everything directly inside dir but the entries named in keep (compared without case).
void empty_folder_except(const std::wstring& dir, const std::vector<std::wstring>& keep);
// True for a reparse tag that makes its entry a name for something elsewhere (a junction, a
// symbolic link): the name-surrogate tags.
bool is_link_tag(uint32_t tag);
// The bytes of the files below a folder; files, when given, is counted up by their number.
uint64_t tree_bytes(const std::wstring& dir, uint64_t* files = nullptr);

// --- checksums (update/sha256.cpp, the hashing itself in update/sha256.h) ---
// The file's SHA-256 in lower-case hex, empty when it cannot be read.
std::string file_sha256(const std::wstring& path);
// True when digest is not a "sha256:<hex>" form to check, or when it names sha256 (32 bytes).
bool digest_matches(const std::string& sha256, const std::wstring& digest);
