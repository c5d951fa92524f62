#!/usr/bin/env python3
"""Runs the editor set-up commands of `pianopath-tools` on copies of the fixture files and checks
what they print, their exit codes and the files they leave: each edit is written, a second
ragdoll copy adds a second set while other second runs change nothing more, and a failed run
(an unknown object, a file that does not load, a rig missing bones) exits non-zero with the file
as it was."""

import json
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

TOOLS = sys.argv[1]
FIXTURES = Path(sys.argv[2])
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)


def run(*args):
    return subprocess.run([TOOLS, *map(str, args)], capture_output=True, text=True, timeout=60)


def find(entry, path):
    for name in path.split("/"):
        entry = next(child for child in entry.get("children", []) if child["name"] == name)
    return entry


def types(entry):
    return [c["type"] for c in entry.get("components", [])]


with tempfile.TemporaryDirectory() as temp:
    folder = Path(temp)
    for fixture in FIXTURES.iterdir():
        shutil.copy(fixture, folder / fixture.name)
    rigs = folder / "rigs.prefab.json"
    original = rigs.read_bytes()

    # Help: every command on one line, and each command's own.
    shown = run("--help")
    check(shown.returncode == 0, "--help exits 0")
    for command in ["level", "ragdoll-copy", "convert-joints", "pose-copy", "edge-position", "center-pivot"]:
        check(any(line.split()[:1] == [command] for line in shown.stdout.splitlines()),
              f"--help lists {command} on a line of its own")
        own = run(command, "--help")
        check(own.returncode == 0 and "Usage:" in own.stdout, f"{command} --help")

    # Ragdoll copy, twice: the second run adds a second set and says so.
    first = run("ragdoll-copy", rigs, "--ragdoll", "Ragdoll", "--empty-mesh", "Empty")
    check(first.returncode == 0, f"ragdoll-copy: {first.stderr}")
    check("RAGDOLL COPY PAST DONE!!!" in first.stdout.splitlines(), "ragdoll-copy prints its line")
    after = rigs.read_bytes()
    root = json.loads(after)["root"]
    check(types(find(root, "Empty/Hips")) == ["BoxCollider", "Rigidbody"], "hips set up")
    check(types(find(root, "Empty/Hips/Spine")) == ["CapsuleCollider", "Rigidbody", "CharacterJoint"],
          "spine set up")
    check(types(find(root, "Empty/Hips/Spine/Head")) ==
          ["SphereCollider", "SphereCollider", "Rigidbody", "CharacterJoint"], "head set up")
    joint = find(root, "Empty/Hips/Spine")["components"][2]
    check(joint.get("connectedBody") == {"ref": "Empty/Hips"}, f"joint connected in the rig: {joint}")
    check(json.loads(after)["root"]["children"][0] == json.loads(original)["root"]["children"][0],
          "the source rig is not touched")
    check("warning" not in first.stderr, f"a first ragdoll-copy warns of nothing: {first.stderr!r}")
    second = run("ragdoll-copy", rigs, "--ragdoll", "Ragdoll", "--empty-mesh", "Empty")
    check(second.returncode == 0, "a second ragdoll-copy runs")
    check("RAGDOLL COPY PAST DONE!!!" in second.stdout.splitlines(), "a second ragdoll-copy prints its line")
    warnings = [line for line in second.stderr.splitlines() if "warning" in line]
    check(len(warnings) == 1 and "already had a ragdoll set-up" in warnings[0] and "second set" in warnings[0],
          f"a second ragdoll-copy says it added a second set: {second.stderr!r}")
    root = json.loads(rigs.read_text())["root"]
    check(types(find(root, "Empty/Hips")) == ["BoxCollider", "Rigidbody"] * 2, "hips set up twice")
    check(types(find(root, "Empty/Hips/Spine/Head")) ==
          ["SphereCollider", "SphereCollider", "Rigidbody", "CharacterJoint", "SphereCollider", "Rigidbody",
           "CharacterJoint"], f"head set up twice: {types(find(root, 'Empty/Hips/Spine/Head'))}")
    after = rigs.read_bytes()

    # A rig that repeats a bone name: bones are matched by name, the first namesake receives
    # everything for it, and each command says so once per name.
    hands = folder / "hands.prefab.json"
    repeated = run("ragdoll-copy", hands, "--ragdoll", "Ragdoll", "--empty-mesh", "Empty")
    check(repeated.returncode == 0, f"ragdoll-copy onto repeated names: {repeated.stderr}")
    warnings = [line for line in repeated.stderr.splitlines() if "warning" in line]
    check(len(warnings) == 1 and '"Tip"' in warnings[0] and "Empty/Finger A/Tip" in warnings[0]
          and "first in hierarchy order" in warnings[0], f"one warning names the name: {repeated.stderr!r}")
    empty = find(json.loads(hands.read_text())["root"], "Empty")
    check(types(find(empty, "Finger A/Tip")) == ["Rigidbody", "Rigidbody"], "the first tip takes both bodies")
    check(types(find(empty, "Finger B/Tip")) == [], "the second tip takes nothing")
    repeated = run("pose-copy", hands, "--preview", "Pose", "--target", "Empty")
    check(repeated.returncode == 0, f"pose-copy onto repeated names: {repeated.stderr}")
    check(repeated.stderr.count("warning") == 1 and '"Tip"' in repeated.stderr,
          f"pose-copy warns once: {repeated.stderr!r}")
    empty = find(json.loads(hands.read_text())["root"], "Empty")
    check(find(empty, "Finger A/Tip")["position"] == [0, 0.3, 0], "the first tip takes the pose")
    check(find(empty, "Finger B/Tip")["position"] == [0, 0, 0], "the second tip keeps its own")
    quiet = run("pose-copy", rigs, "--preview", "Pose", "--target", "Empty", "--out", folder / "posed.prefab.json")
    check(quiet.returncode == 0 and "warning" not in quiet.stderr, f"no warning without repeats: {quiet.stderr!r}")

    # Failures leave the file as it was.
    def fails(args, says, message):
        before = rigs.read_bytes()
        result = run(*args)
        check(result.returncode != 0, f"{message}: exits non-zero")
        check(says in result.stderr, f"{message}: says {says!r}, got {result.stderr!r}")
        check(rigs.read_bytes() == before, f"{message}: the file is untouched")

    fails(["ragdoll-copy", rigs, "--ragdoll", "Ragdoll", "--empty-mesh", "Stub"], "\"Spine\"",
          "a rig missing bones")
    fails(["ragdoll-copy", rigs, "--ragdoll", "Ragdol", "--empty-mesh", "Empty"], "no object named \"Ragdol\"",
          "an unknown object")
    fails(["pose-copy", rigs, "--preview", "Pose", "--target", "Hips"], "give the path of one",
          "a name several objects have")
    fails(["center-pivot", rigs], "not a mesh", "a template given as a mesh")

    for name, text, says in [
        ("broken.prefab.json", '{"type": "Prefab", "root": {"name": "X"', "not valid JSON"),
        ("unknown.prefab.json", '{"type": "Prefab", "root": {"name": "X", "components": [{"type": "Nope"}]}}',
         "unknown component type"),
    ]:
        bad = folder / name
        bad.write_text(text)
        result = run("convert-joints", bad, "X")
        check(result.returncode != 0, f"{name}: exits non-zero")
        check(says in result.stderr, f"{name}: says {says!r}, got {result.stderr!r}")
        check(bad.read_text() == text, f"{name}: left as it was")
    unwritable = run("convert-joints", rigs, "Ragdoll", "--out", rigs / "inside-a-file.prefab.json")
    check(unwritable.returncode != 0 and "could not be written" in unwritable.stderr,
          f"a target that cannot be written: {unwritable.stderr!r}")
    check(rigs.read_bytes() == after, "a failed write leaves the input alone")
    missing = run("convert-joints", folder / "missing.prefab.json", "X")
    check(missing.returncode != 0 and "missing.prefab.json" in missing.stderr, "a missing file")

    # Joint conversion into another file.
    converted = folder / "converted.prefab.json"
    before = rigs.read_bytes()
    result = run("convert-joints", rigs, "Ragdoll", "--out", converted)
    check(result.returncode == 0, f"convert-joints: {result.stderr}")
    check("Converting joints : OPERATION SUCCESSED!" in result.stdout.splitlines(), "convert-joints line")
    check(rigs.read_bytes() == before, "--out leaves the input alone")
    spine = find(json.loads(converted.read_text())["root"], "Ragdoll/Hips/Spine")
    check(types(spine) == ["Rigidbody", "CapsuleCollider", "ConfigurableJoint"], f"spine converted: {types(spine)}")
    configurable = spine["components"][2]
    check(configurable.get("lowAngularXLimit") == -15 and configurable.get("angularYLimit") == 25,
          f"limits carried over: {configurable}")
    again = run("convert-joints", converted, "Ragdoll")
    check(again.returncode == 0 and "nothing was converted" in again.stdout, "a second conversion says so")

    # Pose copy with a bone the target lacks.
    result = run("pose-copy", rigs, "--preview", "Pose", "--target", "Empty")
    check(result.returncode == 0, f"pose-copy: {result.stderr}")
    check("TRANSFORM PART  :  Tail  :  NOT FOUND!" in result.stdout.splitlines(), "pose-copy warns of the tail")
    hips = find(json.loads(rigs.read_text())["root"], "Empty/Hips")
    check(hips["position"] == [0, 0.9, 0.1] and hips.get("rotation") == [10, 0, 0], f"pose copied: {hips}")

    # Edge position: the parent's bounds run from (-1, 0, 2) to (3, 4, 6).
    pieces = folder / "pieces.prefab.json"
    result = run("edge-position", pieces, "Pivot", "--vertical", "Down", "--horizontal", "Right")
    check(result.returncode == 0, f"edge-position: {result.stderr}")
    pivot = find(json.loads(pieces.read_text())["root"], "Pivot")
    check(pivot == {"name": "Pivot", "position": [2, -2, 0.25]}, f"pivot moved, nothing added: {pivot}")
    # A pivot that carries the tool runs with its own settings, and keeps the tool.
    carried = json.loads((FIXTURES / "pieces.prefab.json").read_text())
    tool = {"type": "SetMeshEdgePosition", "verticalAligment": "Up", "horizontalAligment": "Left"}
    carried["root"]["children"][0]["components"] = [tool]
    own = folder / "own.prefab.json"
    own.write_text(json.dumps(carried, indent=1) + "\n")
    result = run("edge-position", own, "Pivot")
    check(result.returncode == 0, f"edge-position with the pivot's own settings: {result.stderr}")
    pivot = find(json.loads(own.read_text())["root"], "Pivot")
    check(pivot.get("position") == [-2, 2, 0.25] and pivot.get("components") == [tool],
          f"moved by its own settings, the tool kept: {pivot}")
    result = run("edge-position", folder / "rigs.prefab.json", "Empty/Hips")
    check(result.returncode != 0 and "--vertical" in result.stderr, "no settings and no flags")
    bad = run("edge-position", pieces, "Pivot", "--vertical", "Sideways", "--horizontal", "Right")
    check(bad.returncode != 0 and "--vertical" in bad.stderr, "a wrong edge names the option")

    # Centre pivot: a cube from 0 to 2 ends from -1 to 1, and a second run moves nothing.
    cube = folder / "cube.mesh.json"
    result = run("center-pivot", cube)
    check(result.returncode == 0, f"center-pivot: {result.stderr}")
    mesh = json.loads(cube.read_text())
    coordinates = [c for v in mesh["vertices"] for c in v]
    check(min(coordinates) == -1 and max(coordinates) == 1, f"cube centred: {mesh['vertices']}")
    check(mesh["triangles"] == [0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7], "triangles kept")
    centred = cube.read_bytes()
    result = run("center-pivot", cube)
    check(result.returncode == 0 and cube.read_bytes() == centred, "a second centring changes nothing")

    leftovers = [p.name for p in folder.iterdir() if p.name.startswith(".") or ".tmp" in p.name]
    check(not leftovers, f"no temporary files left: {leftovers}")

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
