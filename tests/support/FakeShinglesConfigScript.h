// The developer's config script as the QA tool's key tests run it: a real
// python3 script that edits ~/.shingles/config.json as the real one does.
#pragma once

namespace vantry_test {

// Records each call as a JSON line beside itself (its arguments, its input,
// its own command line as /proc shows it to every local user, and its working
// folder); "set"/"unset" edit the key file; FAKE_CONFIG_EXIT and
// FAKE_CONFIG_STDERR script a failure, of every call or (FAKE_CONFIG_FAIL_KEY)
// of the calls for one key.
inline constexpr const char *kFakeShinglesConfigScript = R"(#!/usr/bin/env python3
import json, os, sys
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "calls.jsonl"), "a") as f:
    f.write(json.dumps({"args": sys.argv[1:], "input": sys.stdin.read(),
                        "cmdline": open("/proc/self/cmdline", "rb").read().decode("utf-8", "replace"),
                        "cwd": os.getcwd()}) + "\n")
code = int(os.environ.get("FAKE_CONFIG_EXIT", "0"))
if len(sys.argv) > 2 and sys.argv[2] == os.environ.get("FAKE_CONFIG_FAIL_KEY"):
    code = 2
if code == 0:
    path = os.path.expanduser("~/.shingles/config.json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    keys = json.load(open(path)) if os.path.exists(path) else {}
    if sys.argv[1] == "set":
        keys[sys.argv[2]] = sys.argv[3]
    else:
        keys.pop(sys.argv[2], None)
    json.dump(keys, open(path, "w"))
sys.stderr.write(os.environ.get("FAKE_CONFIG_STDERR", ""))
sys.exit(code)
)";

}  // namespace vantry_test
