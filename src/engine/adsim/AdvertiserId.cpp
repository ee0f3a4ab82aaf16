/*
 * Validates, makes and keeps the identifier of an installation. advertiser_id_for returns the
 * first line of the stored file if is_advertiser_id accepts it; otherwise it takes a fresh one
 * from make_advertiser_id and saves it through a temporary file. A failed save is logged, and the
 * caller still gets an identifier.
 */
#include "engine/adsim/AdvertiserId.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/Log.h"

namespace engine {

bool is_advertiser_id(const std::string& id) {
    if (id.size() != 36) return false;
    for (size_t i = 0; i < id.size(); ++i) {
        char c = id[i];
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // Upper-case hex digits are refused too, so a file holding them is treated as having no
        // identifier and is replaced.
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string make_advertiser_id() {
    std::random_device rd;
    std::uniform_int_distribution<int> nibble(0, 15);
    const char* hex = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) {
        int v = nibble(rd);
        if (i == 12) v = 4;            // version 4: random
        // Keeps the two low random bits under a fixed 8, so the digit is 8, 9, a or b: v = 7 gives
        // 8 | 3 = 11, written b.
        if (i == 16) v = 8 | (v & 3);  // the RFC 4122 variant
        id += hex[v];
        if (i == 7 || i == 11 || i == 15 || i == 19) id += '-';
    }
    return id;
}

std::string advertiser_id_for(const std::string& data_dir) {
    namespace fs = std::filesystem;
    fs::path file = fs::path(data_dir) / kAdvertiserIdFileName;
    {
        std::ifstream in(file);
        std::string id;
        if (in && std::getline(in, id) && is_advertiser_id(id)) return id;
    }
    std::string id = make_advertiser_id();
    std::error_code ec;
    fs::create_directories(data_dir, ec);
    // Written beside the final name and renamed, so a crash never leaves half an identifier.
    fs::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << id << "\n";
        // Closing flushes the buffer, so the check below also sees write errors that appear only
        // then.
        out.close();
        if (!out) {
            Log::warning("cannot write the advertiser identifier to " + file.string() +
                         "; a new one is made up for this run only");
            fs::remove(tmp, ec);
            return id;
        }
    }
    fs::rename(tmp, file, ec);
    if (ec) {
        Log::warning("cannot write the advertiser identifier to " + file.string() + ": " +
                     ec.message() + "; a new one is made up for this run only");
        fs::remove(tmp, ec);
    }
    return id;
}

}  // namespace engine
