#!/usr/bin/env python3
"""test-results.py <folder>: the count of tests that the test programs' XML reports in <folder> hold,
and the name of each test skipped or failed. ctest counts suites (one process each); this counts
the tests. ctest's verdict stands (a program that a test runs may fail on purpose); this fails only
when no test ran. Run by scripts/test.sh."""
import pathlib
import sys
import xml.etree.ElementTree as ET

folder = pathlib.Path(sys.argv[1])
passed, skipped, failed, reports = [], [], [], 0
for report in sorted(folder.glob("*.xml")):
    try:
        root = ET.parse(report).getroot()
    except ET.ParseError as error:
        sys.exit(f"test-results: {report} cannot be read: {error}")
    reports += 1
    for case in root.iter("testcase"):
        if case.get("status") == "notrun":
            continue
        name = f"{case.get('classname')}.{case.get('name')}"
        if case.find("failure") is not None:
            failed.append(name)
        elif case.get("result") == "skipped" or case.find("skipped") is not None:
            skipped.append(name)
        else:
            passed.append(name)
for name in skipped:
    print(f"test-results: skipped {name}")
for name in failed:
    print(f"test-results: failed {name}")
print(f"test-results: {reports} test processes")
print(f"tests: {len(passed)} passed, {len(failed)} failed, {len(skipped)} skipped")
if not passed:
    sys.exit("test-results: no test ran")
