"""scripts/ansi-lines.sh, which the main job's follow of the notification log goes through: each
line comes out converted while its input is still open, as the announcements arrive."""
import os
import signal
import subprocess
import sys
import threading
import unittest

SCRIPT = sys.argv[1]


class AnsiLines(unittest.TestCase):
    def test_each_line_comes_out_converted_before_the_input_ends(self):
        process = subprocess.Popen(["bash", SCRIPT], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   start_new_session=True)
        try:
            for text in ("Café ouvert à Zürich", "Second € item"):
                process.stdin.write(text.encode("cp1252") + b"\n")
                process.stdin.flush()
                line = []
                reader = threading.Thread(target=lambda: line.append(process.stdout.readline()), daemon=True)
                reader.start()
                reader.join(30)  # generous: the line is there at once, a buffering filter never
                self.assertEqual(line, [text.encode("utf-8") + b"\n"], "no line while the input stays open")
            process.stdin.write("Last, without a line end".encode("cp1252"))
            process.stdin.close()
            self.assertEqual(process.stdout.read(), b"Last, without a line end\n")
        finally:
            try:
                os.killpg(process.pid, signal.SIGKILL)  # the script and its iconv
            except ProcessLookupError:
                pass
            process.wait()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
