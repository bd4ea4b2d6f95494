/*
 * Writes and reads the JSON manifest that records how a sweep's outputs were made. writeManifest
 * builds an ordered JSON object, so keys come out in insertion order, and puts it on disk through
 * an AppendFile temporary that is committed only after every write succeeded; up to
 * mostListedSeeds runs it also appends the per-run seeds in 64 KiB pieces. readManifest takes back
 * only the fields a resume or merge checks and turns any missing or mistyped field into one error
 * message. utcNow and hostName supply the timestamps and host written into it.
 */
#include "sweep/manifest.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "sweep/append_file.h"
#include "sweep/sha256.h"

namespace dramolex::sweep {

using Json = nlohmann::ordered_json;

namespace {

// Writes the whole text to a temporary beside path and commits it; on any failure the temporary is
// discarded and the file's error text is returned, and "" means success.
std::string replaceFile(const std::string& path, const std::string& text)
{
    AppendFile file;
    if (!file.openTemporaryFor(path) || !file.write(text)) {
        file.discard();
        return file.error();
    }
    return file.commit() ? std::string() : file.error();
}

} // namespace

std::string writeManifest(const std::string& path, const Manifest& m, const SeedTable& seeds)
{
    Json json;
    json["program"] = "dramolex-sweep";
    json["version"] = m.version;
    json["git_commit"] = m.gitCommit;
    json["status"] = m.status;
    json["config_file"] = m.configFile;
    // configJson is parsed rather than stored as a string so the config appears as nested JSON; a
    // malformed configJson makes parse throw out of this function.
    json["config"] = Json::parse(m.configJson);
    json["config_sha256"] = m.configSha256;
    json["base_seed"] = m.baseSeed;
    json["runs_total"] = m.runsTotal;
    json["shard"] = {{"index", m.shard.index}, {"count", m.shard.count}};
    json["runs_in_shard"] = m.runsInShard;
    json["runs_done"] = m.runsDone;
    json["runs_failed"] = m.runsFailed;
    Json failures = Json::array();
    for (const RunFailure& failure : m.failures)
        failures.push_back({{"run", failure.run}, {"message", failure.message}});
    json["failures"] = std::move(failures);
    json["started"] = m.started;
    json["ended"] = m.ended;
    json["host"] = m.host;
    json["jobs"] = m.jobs;
    json["rounds_csv"] = m.roundsCsv;
    json["summary_file"] = m.summaryFile;
    Json outputs = Json::object();
    for (const OutputDigest& output : m.outputs)
        outputs[output.file] = {{"sha256", output.sha256}, {"bytes", output.bytes}};
    json["outputs"] = std::move(outputs);
    json["seed_table"] = {
        {"rule", "splitmix64-low32-unique"}, {"runs", seeds.size()}, {"sha256", seedTableSha256(seeds)}};
    // Above mostListedSeeds the rule, run count and checksum alone describe the seeds, so the
    // plain dump is the whole file.
    if (seeds.size() > mostListedSeeds) {
        std::string text = json.dump(2);
        text += '\n';
        return replaceFile(path, text);
    }

    // The seeds go last, written in pieces: a sweep may have millions.
    std::string text = json.dump(2);
    // Drops the dump's final '}' and any newline before it, so the seeds array becomes one more
    // member; with seeds a, b, c the tail reads ',\n  "seeds": [a,b,c]\n}\n'.
    text.pop_back(); // the closing brace
    while (!text.empty() && text.back() == '\n') text.pop_back();
    text += ",\n  \"seeds\": [";
    AppendFile file;
    bool good = file.openTemporaryFor(path);
    for (uint64_t run = 0; good && run < seeds.size(); ++run) {
        if (run > 0) text += ',';
        text += std::to_string(seeds[run]);
        // Flushes every 64 KiB; once a write fails good stays false, the loop stops and the
        // temporary is discarded below.
        if (text.size() >= (1 << 16)) {
            good = file.write(text);
            text.clear();
        }
    }
    text += "]\n}\n";
    good = good && file.write(text);
    if (!good) {
        file.discard();
        return file.error();
    }
    return file.commit() ? std::string() : file.error();
}

const OutputDigest* Manifest::output(const std::string& file) const
{
    for (const OutputDigest& digest : outputs)
        if (digest.file == file) return &digest;
    return nullptr;
}

std::optional<Manifest> readManifest(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read";
        return std::nullopt;
    }
    try {
        const Json json = Json::parse(in);
        Manifest m;
        m.configJson = json.at("config").dump();
        m.configSha256 = json.at("config_sha256").get<std::string>();
        m.baseSeed = json.at("base_seed").get<uint32_t>();
        m.runsTotal = json.at("runs_total").get<uint64_t>();
        m.shard.index = json.at("shard").at("index").get<uint64_t>();
        m.shard.count = json.at("shard").at("count").get<uint64_t>();
        m.runsDone = json.at("runs_done").get<uint64_t>();
        m.status = json.at("status").get<std::string>();
        m.roundsCsv = json.at("rounds_csv").get<bool>();
        m.summaryFile = json.at("summary_file").get<std::string>();
        // A merge joins summary_file to the manifest's directory, so a name that is empty, holds a
        // slash or starts with a dot (such as "..") is refused.
        if (m.summaryFile.empty() || m.summaryFile.find('/') != std::string::npos || m.summaryFile[0] == '.')
            throw std::invalid_argument("summary_file is not a file name in its directory");
        if (const auto outputs = json.find("outputs"); outputs != json.end() && outputs->is_object())
            for (const auto& [file, digest] : outputs->items())
                m.outputs.push_back({file, digest.at("sha256").get<std::string>(), digest.at("bytes").get<uint64_t>()});
        if (const auto table = json.find("seed_table"); table != json.end()) {
            m.seedsSha256 = table->at("sha256").get<std::string>();
        } else {
            // Written before the seed table had a checksum: every seed is listed.
            std::string text;
            for (const auto& seed : json.at("seeds")) {
                if (!text.empty()) text += ',';
                text += std::to_string(seed.get<uint32_t>());
            }
            m.seedsSha256 = textSha256(text);
        }
        return m;
    } catch (const std::exception& problem) {
        error = path + ": not a sweep manifest (" + problem.what() + ")";
        return std::nullopt;
    }
}

std::string utcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    // The format yields 20 characters plus the terminator, well within 32.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string hostName()
{
    char name[256] = {};
    // Passing size - 1 into the zero-filled buffer keeps a terminating zero even if the name is
    // truncated.
    if (::gethostname(name, sizeof name - 1) != 0) return "unknown";
    return name;
}

} // namespace dramolex::sweep
