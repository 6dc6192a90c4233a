"""Where the end-to-end tests find the programs and samples, and where they work; CTest sets it."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from test_addresses import address  # noqa: E402

EMULATOR = os.environ["SKIMLET_E2E_EMULATOR"]  # runs a Windows program under Wine in the test prefix
HOST = os.environ["SKIMLET_E2E_HOST"]  # skimlet-host.exe
PLUGIN = os.environ["SKIMLET_E2E_PLUGIN"]  # the real Skimlet.dll
RECORDER = os.environ["SKIMLET_E2E_RECORDER"]  # url_recorder.exe
CLOSER = os.environ["SKIMLET_E2E_CLOSER"]  # message_box_closer.exe
REPO = os.environ["SKIMLET_E2E_REPO"]


def _read_identity(path):
    """The plugin's version and names as the build wrote them: KEY="value" lines."""
    identity = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            key, equals, value = line.strip().partition("=")
            if equals and not key.startswith("#"):
                identity[key] = value.strip('"')
    return identity


IDENTITY = _read_identity(os.environ["SKIMLET_E2E_IDENTITY"])
SAMPLES = os.path.join(REPO, "samples")
FIXTURES = os.path.join(REPO, "tests", "e2e", "fixtures")
NGINX_CONF = os.path.join(REPO, "scripts", "nginx.conf")
# Each test module has a directory and a loopback address of its own, so modules run side by side.
WORK = os.environ["SKIMLET_E2E_WORK"]
MODULE_NUMBER = int(os.environ["SKIMLET_E2E_MODULE_NUMBER"])  # 1 upwards, one per module
ADDRESS = address("e2e", MODULE_NUMBER)  # this module's nginx
HELD_ADDRESS = address("e2e", 0)  # a server that accepts and never answers
DEAD_ADDRESS = address("e2e", 19)  # nothing listens here: connections are refused
# The session's nginx serves the samples through TLS here, with a good and an expired certificate.
TLS_ADDRESS = address("tls_servers", 0)
EXPIRED_TLS_ADDRESS = address("tls_servers", 1)
