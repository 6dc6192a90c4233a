"""The servers the plugin downloads from in the end-to-end tests: the project's nginx on the
module's own address with a served directory that can be switched while the plugin runs, and a
server that accepts a connection and never answers."""
import os
import shutil
import socket
import subprocess
import threading
import time

import config


class WebServer:
    """nginx with scripts/nginx.conf, serving whatever directory "served" points to."""

    def __init__(self, directory, address=config.ADDRESS):
        self.dir = directory
        self.address = address
        self.conf = os.path.join(directory, "nginx.conf")
        self.link = os.path.join(directory, "served")

    def url(self, name):
        return f"http://{self.address}/{name}"

    def start(self, served):
        os.makedirs(os.path.join(self.dir, "tmp"), exist_ok=True)
        with open(config.NGINX_CONF) as template:
            conf = template.read()
        conf = conf.replace("@ROOT@", self.link).replace("@DIR@", self.dir).replace("@ADDR@", self.address)
        # The session's TLS servers are the session's alone: a second nginx could not bind them.
        conf = conf.replace("@SESSION_SERVERS@", "")
        with open(self.conf, "w") as file:
            file.write(conf)
        self.serve(served)
        # A server left behind by an interrupted run would hold the address.
        if os.path.exists(os.path.join(self.dir, "nginx.pid")):
            self.stop()
        for log in ("access.log", "error.log"):
            if os.path.exists(os.path.join(self.dir, log)):
                os.remove(os.path.join(self.dir, log))
        subprocess.run(["nginx", "-c", self.conf, "-p", self.dir], check=True, stdin=subprocess.DEVNULL)

    def serve(self, served):
        """Points the served directory at another one at once: every request sees one or the other."""
        staged = self.link + ".new"
        if os.path.lexists(staged):
            os.remove(staged)
        os.symlink(served, staged)
        os.replace(staged, self.link)

    def stop(self):
        subprocess.run(["nginx", "-c", self.conf, "-p", self.dir, "-s", "stop"], stdin=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        pid = os.path.join(self.dir, "nginx.pid")
        deadline = time.monotonic() + 10
        while os.path.exists(pid) and time.monotonic() < deadline:
            time.sleep(0.05)

    def requests(self):
        """(request line, user agent) of every request in the access log, in order."""
        log = os.path.join(self.dir, "access.log")
        if not os.path.exists(log):
            return []
        with open(log, encoding="latin-1") as file:
            fields = [line.split('"') for line in file]
        return [(parts[1], parts[5]) for parts in fields if len(parts) >= 6]

    def requested_paths(self, since=0):
        """The paths of the requests after the first since ones."""
        return [request.split()[1] for request, _ in self.requests()[since:]]


def served_directory(root, name, files):
    """A directory holding the given files: {name in the directory: text, or a path to copy}."""
    directory = os.path.join(root, name)
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    for target, source in files.items():
        destination = os.path.join(directory, target)
        if isinstance(source, bytes):
            with open(destination, "wb") as file:
                file.write(source)
        else:
            shutil.copy(source, destination)
    return directory


class HeldOpenServer:
    """Listens on address:80, reads one request and sends nothing back, keeping the connection
    open until the client closes it (or, so that a client that never does fails in time rather
    than hangs, for HOLD_SECONDS). Writes marker_path once the request has arrived."""

    HOLD_SECONDS = 30

    def __init__(self, marker_path, address=config.HELD_ADDRESS):
        self.marker_path = marker_path
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((address, 80))
        self.listener.listen(4)
        self.requests = []
        self.closed_by_client = threading.Event()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        try:
            connection, _ = self.listener.accept()
        except OSError:
            return
        with connection:
            request = b""
            while b"\r\n\r\n" not in request:
                block = connection.recv(4096)
                if not block:
                    break
                request += block
            self.requests.append(request)
            with open(self.marker_path, "w") as marker:
                marker.write(request.decode("latin-1"))
            connection.settimeout(self.HOLD_SECONDS)
            try:
                while connection.recv(4096):
                    pass
            except socket.timeout:
                return
            self.closed_by_client.set()

    def close(self):
        try:
            self.listener.shutdown(socket.SHUT_RDWR)  # wakes a waiting accept
        except OSError:
            pass
        self.listener.close()
