#!/usr/bin/env python3
"""Our proxy against a direct connection and two established proxies, on one machine in one go.

    bench/proxyengine/peers.py [--rounds N] [--seconds S]

An nginx origin on 127.0.0.1 serves a 1 KiB text, a 60 KB HTML page and a 10 MiB file. The
load comes from wrk with keep-alive connections, straight to the origin ("direct") and through
tinyproxy (the small proxy), privoxy (the established filtering proxy, with its packaged
actions and filters) and ours (proxyengine_serve: the engine with the standard body filter,
which injects the page script into the HTML page as the popup blocker does). Every side runs
the same workloads; the order of the sides rotates from round to round and each figure is
the median of the rounds. Beside each figure stand the proxy's peak resident memory and peak
thread count during those runs.

Then, for each proxy: the system calls and context switches per request over a fixed count
of requests (a fresh instance started under perf stat, counting only while wrk sends that
count), with the system calls of ours by name (strace -c -f); the cost of 1,000 idle client
connections (each has had one answer and stays open) and the 1 KiB rate while they are open;
1,000 connections opened at once, each asking once; and the resident memory after all the
bursts against the idle figure. The machine (cores, processor) and its load average before
and after stand at the top.

    bench/proxyengine/peers.py --socket-buffers [--rounds N] [--seconds S]

measures ours alone with the system's socket buffers against buffers set to fixed sizes (the
engine's buffer-size setting), the variants taking turns in every round.

The script installs what it runs (nginx-light, wrk, tinyproxy, privoxy, perf, strace) with
apt-get when they are missing, and builds proxyengine_serve (Release) unless PROXY names a
built one.
"""

import argparse
import os
import re
import selectors
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PACKAGES = {"nginx": "nginx-light", "wrk": "wrk", "tinyproxy": "tinyproxy", "privoxy": "privoxy",
            "perf": "linux-perf", "strace": "strace"}
SIDES = ["direct", "tinyproxy", "privoxy", "ours"]
PROXIES = SIDES[1:]
PAGE_SCRIPT = os.path.join(TOP, "data", "adsentry", "QVBlk.js.in")

# name, path on the origin, connections, goal against direct (None: no goal)
WORKLOADS = [
    ("1 KiB, 32 connections", "/1k.txt", 32, 0.95),
    ("1 KiB, 256 connections", "/1k.txt", 256, 0.95),
    ("60 KB page, script injected", "/page.html", 32, 0.80),
    ("10 MiB, 8 connections", "/10m.bin", 8, 0.95),
]
IDLE_CONNECTIONS = 1000
# The requests the system calls and context switches are counted over, and the workloads.
COUNTED_REQUESTS = 40000
COUNTED = [WORKLOADS[0], WORKLOADS[2]]


def ensure_tools():
    missing = [pkg for tool, pkg in PACKAGES.items() if shutil.which(tool) is None and
               not os.path.exists("/usr/sbin/" + tool)]
    if missing:
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        subprocess.run(["apt-get", "update", "-q"], check=True, env=env,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["apt-get", "install", "-y", "-q", "--no-install-recommends"] + missing,
                       check=True, env=env, stdout=subprocess.DEVNULL)


def tool(name):
    return shutil.which(name) or "/usr/sbin/" + name


def build_ours():
    if os.environ.get("PROXY"):
        return os.environ["PROXY"]
    build = os.path.join(TOP, "build", "bench")
    subprocess.run(["cmake", "-S", os.path.join(TOP, "bench", "proxyengine"), "-B", build, "-G",
                    "Ninja", "-DCMAKE_BUILD_TYPE=Release"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "proxyengine_serve", "-j3"],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build, "proxyengine_serve")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, limit=10.0):
    deadline = time.time() + limit
    while time.time() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError(f"nothing listens on port {port}")


def make_site(root):
    www = os.path.join(root, "www")
    os.makedirs(www)
    line = "The quick brown fox jumps over the lazy dog, again and again and again.\n"
    with open(os.path.join(www, "1k.txt"), "w") as f:
        f.write((line * 15)[:1024])
    paragraph = ("<p>" + line * 8 + "<a href='/next'>next</a> <b>bold</b> <i>it</i></p>\n")
    body = paragraph * (60000 // len(paragraph))
    with open(os.path.join(www, "page.html"), "w") as f:
        f.write("<html><head><title>Bench</title></head><body>\n" + body + "</body></html>\n")
    with open(os.path.join(www, "10m.bin"), "wb") as f:
        f.write(os.urandom(10 * 1024 * 1024))
    return www


class Server:
    """A process we start, with its resident memory and threads sampled while asked."""

    def __init__(self, argv, port, stdin=None):
        self.port = port
        self.process = subprocess.Popen(argv, stdin=stdin, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        wait_port(port)
        self._sampling = None

    def status(self):
        rss, threads = 0, 0
        try:
            with open(f"/proc/{self.process.pid}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        rss = int(line.split()[1]) * 1024
                    elif line.startswith("Threads:"):
                        threads = int(line.split()[1])
        except OSError:
            pass
        return rss, threads

    def start_sampling(self):
        self.peak = self.status()
        self._sampling = threading.Event()

        def sample(stop=self._sampling):
            while not stop.wait(0.05):
                rss, threads = self.status()
                self.peak = (max(self.peak[0], rss), max(self.peak[1], threads))

        self._sampler = threading.Thread(target=sample)
        self._sampler.start()

    def stop_sampling(self):
        self._sampling.set()
        self._sampler.join()
        rss, threads = self.status()
        return max(self.peak[0], rss), max(self.peak[1], threads)

    def stop(self):
        if self.process.stdin:
            self.process.stdin.close()
        # A wrapped server (under perf stat) is ended itself, and the wrapper then ends.
        try:
            with open(f"/proc/{self.process.pid}/task/{self.process.pid}/children") as f:
                children = [int(pid) for pid in f.read().split()]
        except OSError:
            children = []
        for pid in children:
            try:
                os.kill(pid, signal.SIGTERM)
            except OSError:
                pass
        try:
            if children:
                self.process.wait(10)
        except subprocess.TimeoutExpired:
            pass
        if self.process.poll() is None:
            self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def start_origin(root, www):
    port = free_port()
    conf = os.path.join(root, "nginx.conf")
    with open(conf, "w") as f:
        f.write(f"""daemon off;
worker_processes 4;
pid {root}/nginx.pid;
error_log {root}/nginx.error.log crit;
events {{ worker_connections 4096; }}
http {{
    types {{ text/html html; text/plain txt; application/octet-stream bin; }}
    access_log off;
    sendfile on;
    tcp_nopush on;
    keepalive_timeout 300;
    keepalive_requests 100000000;
    client_body_temp_path {root}/tmp;
    server {{
        listen 127.0.0.1:{port};
        root {www};
    }}
}}
""")
    os.makedirs(os.path.join(root, "tmp"), exist_ok=True)
    return Server([tool("nginx"), "-c", conf, "-p", root], port)


def start_proxy(side, root, ours, wrapper=(), extra=()):
    """One of the proxies on a port of its own; `wrapper` goes in front of its command and
    `extra` after our proxy's arguments."""
    port = free_port()
    wrapper = list(wrapper)
    if side == "tinyproxy":
        conf = os.path.join(root, f"tinyproxy-{port}.conf")
        with open(conf, "w") as f:
            f.write(f"Port {port}\nListen 127.0.0.1\nTimeout 600\nMaxClients 4096\n"
                    f"Allow 127.0.0.1\nLogLevel Critical\nDisableViaHeader Yes\n")
        return Server(wrapper + [tool("tinyproxy"), "-d", "-c", conf], port)
    if side == "privoxy":
        # A file of its own for every instance: privoxy reads its file again when it
        # changes, and would follow another instance's port.
        conf = os.path.join(root, f"privoxy-{port}.conf")
        with open(conf, "w") as f:
            f.write(f"confdir /etc/privoxy\nlogdir {root}\n"
                    "actionsfile match-all.action\nactionsfile default.action\n"
                    "filterfile default.filter\n"
                    f"listen-address 127.0.0.1:{port}\ntoggle 1\nenable-remote-toggle 0\n"
                    "enable-edit-actions 0\nbuffer-limit 8192\nkeep-alive-timeout 300\n"
                    "socket-timeout 300\nmax-client-connections 4096\n"
                    "connection-sharing 1\n")
        return Server(wrapper + [tool("privoxy"), "--no-daemon", conf], port)
    return Server(wrapper + [ours, str(port), PAGE_SCRIPT] + list(extra), port,
                  stdin=subprocess.PIPE)


def wrk(port, origin_port, path, connections, seconds, via_proxy, count=None):
    """Requests per second and failed requests; with `count`, wrk stops after about that many
    answers (each thread its share) and the figure is the count of answers instead."""
    script = os.path.join(tempfile.gettempdir(), f"peers-{os.getpid()}.lua")
    target = f"http://127.0.0.1:{origin_port}{path}" if via_proxy else path
    threads = min(4, connections)
    with open(script, "w") as f:
        f.write(f'wrk.path = "{target}"\nwrk.headers["Host"] = "127.0.0.1:{origin_port}"\n')
        if count:
            f.write(f"local answers = 0\nfunction response()\n  answers = answers + 1\n"
                    f"  if answers >= {count // threads} then wrk.thread:stop() end\nend\n")
    out = subprocess.run([tool("wrk"), "-t", str(threads), "-c", str(connections), "-d",
                          f"{seconds}s", "-s", script, f"http://127.0.0.1:{port}"],
                         capture_output=True, text=True, check=True).stdout
    if count:
        rate = float(re.search(r"(\d+) requests in", out).group(1))
    else:
        rate = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    bad = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    errors = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)",
                       out)
    failed = (int(bad.group(1)) if bad else 0) + (
        sum(int(g) for g in errors.groups()) if errors else 0)
    return rate, failed


def request(path, origin_port, via_proxy):
    target = f"http://127.0.0.1:{origin_port}{path}" if via_proxy else path
    return (f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1:{origin_port}\r\n\r\n").encode()


def read_response(sock):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            raise RuntimeError("connection closed before the response")
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    length = int(re.search(rb"(?i)content-length:\s*(\d+)", head).group(1))
    while len(body) < length:
        chunk = sock.recv(65536)
        if not chunk:
            raise RuntimeError("connection closed within the body")
        body += chunk


def complete(data):
    head, blank, body = data.partition(b"\r\n\r\n")
    if not blank:
        return False
    length = re.search(rb"(?i)content-length:\s*(\d+)", head)
    return length is not None and len(body) >= int(length.group(1))


def idle_connections(server, origin_port):
    """Resident memory per idle connection, and the 1 KiB rate while they stay open."""
    time.sleep(1)
    before = server.status()[0]
    conns = []
    for _ in range(IDLE_CONNECTIONS):
        s = socket.create_connection(("127.0.0.1", server.port))
        s.sendall(request("/1k.txt", origin_port, True))
        read_response(s)
        conns.append(s)
    time.sleep(1)
    after, threads = server.status()
    rate, failed = wrk(server.port, origin_port, "/1k.txt", 32, 2, True)
    for s in conns:
        s.close()
    return (after - before) / IDLE_CONNECTIONS, threads, rate, failed


def connect_burst(port, origin_port, via_proxy):
    """Seconds until 1,000 connections opened at once have each had their answer."""
    start = time.time()
    sel = selectors.DefaultSelector()
    pending = {}
    for _ in range(IDLE_CONNECTIONS):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
        pending[s] = b""
        sel.register(s, selectors.EVENT_WRITE)
    done = 0
    deadline = start + 120
    while done < IDLE_CONNECTIONS and time.time() < deadline:
        for key, events in sel.select(timeout=1):
            s = key.fileobj
            if events & selectors.EVENT_WRITE:
                s.send(request("/1k.txt", origin_port, via_proxy))
                sel.modify(s, selectors.EVENT_READ)
                continue
            chunk = s.recv(65536)
            pending[s] += chunk
            if not chunk or complete(pending[s]):
                sel.unregister(s)
                s.close()
                done += 1
    for s in list(sel.get_map().values()):
        s.fileobj.close()
    return time.time() - start if done == IDLE_CONNECTIONS else float("inf")


def counted_costs(side, root, ours, origin_port, path, connections):
    """System calls and context switches per request of a fresh proxy over COUNTED_REQUESTS
    requests: the proxy runs under perf stat, which counts (in every thread and child) only
    between the enable and disable around the counted run, after a warm-up."""
    ctl, ack = os.path.join(root, "perf.ctl"), os.path.join(root, "perf.ack")
    out = os.path.join(root, "perf.out")
    for fifo in (ctl, ack):
        if os.path.exists(fifo):
            os.unlink(fifo)
        os.mkfifo(fifo)
    events = "raw_syscalls:sys_enter,context-switches" + (",probe_libc:malloc" if MALLOC_PROBE
                                                           else "")
    proxy = start_proxy(side, root, ours, wrapper=[
        tool("perf"), "stat", "-x", ",", "-o", out, "-e", events,
        "-D", "-1", "--control", f"fifo:{ctl},{ack}", "--"])
    try:
        with open(ctl, "w") as control, open(ack) as acks:
            def command(word):
                control.write(word + "\n")
                control.flush()
                acks.readline()

            wrk(proxy.port, origin_port, path, connections, 1, True)
            command("enable")
            answers, failed = wrk(proxy.port, origin_port, path, connections, 60, True,
                                  count=COUNTED_REQUESTS)
            command("disable")
    finally:
        proxy.stop()
    counts = {}
    with open(out) as f:
        for line in f:
            fields = line.strip().split(",")
            if len(fields) > 2 and fields[0].replace(".", "").isdigit():
                counts[fields[2]] = float(fields[0])
    return (counts.get("raw_syscalls:sys_enter", 0) / answers,
            counts.get("context-switches", 0) / answers,
            counts.get("probe_libc:malloc", -answers) / answers, answers, failed)


# Whether the allocations of the C library are counted: a probe on its malloc, added for the
# run where perf can add one and removed afterwards.
MALLOC_PROBE = False


def add_malloc_probe():
    global MALLOC_PROBE
    libc = next((p for p in ("/lib/x86_64-linux-gnu/libc.so.6", "/usr/lib/x86_64-linux-gnu/libc.so.6")
                 if os.path.exists(p)), None)
    if libc:
        subprocess.run([tool("perf"), "probe", "-q", "-d", "probe_libc:malloc"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        MALLOC_PROBE = subprocess.run([tool("perf"), "probe", "-q", "-x", libc, "--add", "malloc"],
                                      stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL).returncode == 0


def remove_malloc_probe():
    if MALLOC_PROBE:
        subprocess.run([tool("perf"), "probe", "-q", "-d", "probe_libc:malloc"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def strace_calls(root, ours, origin_port, path, connections, top=8):
    """The system calls of ours per request by name, from strace -c -f over the counted
    requests (strace slows the proxy down; the counts per request stay)."""
    proxy = start_proxy("ours", root, ours)
    summary = os.path.join(root, "strace.out")
    try:
        wrk(proxy.port, origin_port, path, connections, 1, True)
        tracer = subprocess.Popen([tool("strace"), "-c", "-f", "-o", summary, "-p",
                                   str(proxy.process.pid)], stderr=subprocess.DEVNULL)
        time.sleep(1)
        answers, _ = wrk(proxy.port, origin_port, path, connections, 120, True,
                         count=COUNTED_REQUESTS // 4)
        tracer.terminate()
        tracer.wait(30)
    finally:
        proxy.stop()
    calls = []
    with open(summary) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 5 and fields[0][0].isdigit() and fields[-1] != "total":
                calls.append((int(fields[3]), fields[-1]))
    calls.sort(reverse=True)
    return ", ".join(f"{name} {n / answers:.2f}" for n, name in calls[:top])


def print_costs(root, ours, origin_port):
    print(f"\nSystem calls, context switches and allocations (the C library's malloc) per "
          f"request, over {COUNTED_REQUESTS} requests (perf stat on a fresh proxy; every thread "
          f"and child)")
    add_malloc_probe()
    try:
        for name, path, connections, _ in COUNTED:
            print(f"\n{name}")
            for side in PROXIES:
                calls, switches, allocations, answers, failed = counted_costs(
                    side, root, ours, origin_port, path, connections)
                allocated = (f"{allocations:7.2f} allocations  " if allocations >= 0 else "")
                print(f"  {side:10s} {calls:7.2f} system calls  {switches:6.2f} context switches  "
                      f"{allocated}({answers:.0f} answers, {failed} failed)")
            print(f"  ours by name (strace -c -f): "
                  f"{strace_calls(root, ours, origin_port, path, connections)}")
    finally:
        remove_malloc_probe()


# Our proxy's socket buffers: the system's defaults, then fixed sizes in bytes.
SOCKET_BUFFERS = [None, 16 * 1024, 64 * 1024, 256 * 1024, 1024 * 1024]


def print_socket_buffers(root, ours, origin, rounds, seconds):
    print(f"\nOur proxy's socket buffers, requests per second, median of {rounds} rounds of "
          f"{seconds} s (ratio to the system's defaults)")
    servers = {size: start_proxy("ours", root, ours, extra=() if size is None else (str(size),))
               for size in SOCKET_BUFFERS}
    try:
        results = {(w[0], size): [] for w in WORKLOADS for size in SOCKET_BUFFERS}
        for r in range(rounds):
            turn = r % len(SOCKET_BUFFERS)
            order = SOCKET_BUFFERS[turn:] + SOCKET_BUFFERS[:turn]
            for name, path, connections, _ in WORKLOADS:
                for size in order:
                    rate, _ = wrk(servers[size].port, origin.port, path, connections, seconds, True)
                    results[(name, size)].append(rate)
        for name, _, _, _ in WORKLOADS:
            print(f"\n{name}")
            base = statistics.median(results[(name, None)])
            for size in SOCKET_BUFFERS:
                rate = statistics.median(results[(name, size)])
                label = "system defaults" if size is None else f"{size // 1024} KiB"
                print(f"  {label:16s} {rate:10.0f}/s   {rate / base if base else 0:5.2f}")
    finally:
        for server in servers.values():
            server.stop()


def machine_line():
    model = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return f"machine: {os.cpu_count()} cores ({model})"


def load_line():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def mib(n):
    return n / (1024 * 1024)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=int, default=3)
    parser.add_argument("--costs-only", action="store_true",
                        help="only the system calls and context switches per request")
    parser.add_argument("--socket-buffers", action="store_true",
                        help="only ours, with the system's socket buffers against fixed sizes")
    args = parser.parse_args()

    ensure_tools()
    ours = build_ours()
    root = tempfile.mkdtemp(prefix="proxy-peers-")
    # The origin's workers and the proxies may run as another user.
    os.chmod(root, 0o755)
    servers = {}
    try:
        www = make_site(root)
        origin = start_origin(root, www)
        print(machine_line())
        print(f"load average before: {load_line()}")
        if args.socket_buffers:
            print_socket_buffers(root, ours, origin, args.rounds, args.seconds)
            print(f"\nload average after: {load_line()}")
            return 0
        if args.costs_only:
            print_costs(root, ours, origin.port)
            print(f"\nload average after: {load_line()}")
            return 0
        for side in PROXIES:
            servers[side] = start_proxy(side, root, ours)
        # One answer each, then the figure a proxy has when idle.
        idle_rss = {}
        for side in PROXIES:
            s = socket.create_connection(("127.0.0.1", servers[side].port))
            s.sendall(request("/1k.txt", origin.port, True))
            read_response(s)
            s.close()
        time.sleep(1)
        for side in PROXIES:
            idle_rss[side] = servers[side].status()[0]

        results = {(w[0], side): [] for w in WORKLOADS for side in SIDES}
        peaks = {(w[0], side): (0, 0) for w in WORKLOADS for side in SIDES}
        failures = {side: 0 for side in SIDES}
        for r in range(args.rounds):
            order = SIDES[r % len(SIDES):] + SIDES[:r % len(SIDES)]
            for name, path, connections, _ in WORKLOADS:
                for side in order:
                    server = servers.get(side, origin)
                    server.start_sampling()
                    rate, failed = wrk(server.port, origin.port, path, connections,
                                       args.seconds, side != "direct")
                    peak = server.stop_sampling()
                    results[(name, side)].append(rate)
                    failures[side] += failed
                    old = peaks[(name, side)]
                    peaks[(name, side)] = (max(old[0], peak[0]), max(old[1], peak[1]))

        print(f"Requests per second, median of {args.rounds} rounds of {args.seconds} s "
              f"(wrk, keep-alive; nginx origin); ratio to direct; peak RSS and threads of the "
              f"proxy")
        for name, _, _, goal in WORKLOADS:
            direct = statistics.median(results[(name, "direct")])
            print(f"\n{name}" + (f" (goal for ours: {goal:.2f} of direct)" if goal else ""))
            for side in SIDES:
                rate = statistics.median(results[(name, side)])
                rss, threads = peaks[(name, side)]
                memory = (f"{mib(rss):7.1f} MiB  {threads:5d} threads" if side != "direct"
                          else "")
                print(f"  {side:10s} {rate:10.0f}/s  {rate / direct:5.2f}  {memory}")
            ours_ratio = statistics.median(results[(name, "ours")]) / direct
            print(f"  ours / tinyproxy {statistics.median(results[(name, 'ours')]) / statistics.median(results[(name, 'tinyproxy')]):.2f}"
                  f"   ours / privoxy {statistics.median(results[(name, 'ours')]) / statistics.median(results[(name, 'privoxy')]):.2f}"
                  + (f"   goal {'met' if ours_ratio >= goal else 'MISSED'}" if goal else ""))
        print("\nfailed requests (non-2xx and socket errors): " +
              ", ".join(f"{side} {failures[side]}" for side in SIDES))

        print_costs(root, ours, origin.port)

        print(f"\n{IDLE_CONNECTIONS} idle client connections (goal for ours: at most 32 KiB each, "
              f"others still served)")
        direct_rate = statistics.median(results[(WORKLOADS[0][0], "direct")])
        for side in PROXIES:
            per, threads, rate, failed = idle_connections(servers[side], origin.port)
            print(f"  {side:10s} {per / 1024:7.1f} KiB each  {threads:5d} threads  "
                  f"1 KiB rate meanwhile {rate:8.0f}/s ({rate / direct_rate:4.2f} of direct, "
                  f"{failed} failed)")

        print(f"\n{IDLE_CONNECTIONS} connections opened at once, one 1 KiB answer each")
        for side in SIDES:
            server = servers.get(side, origin)
            seconds = connect_burst(server.port, origin.port, side != "direct")
            print(f"  {side:10s} {seconds:7.2f} s")

        time.sleep(2)
        after_burst = {side: servers[side].status()[0] for side in PROXIES}
        print("\nresident memory idle, and 2 s after the bursts above (goal for ours: within 2x)")
        for side in PROXIES:
            print(f"  {side:10s} idle {mib(idle_rss[side]):7.1f} MiB  after "
                  f"{mib(after_burst[side]):7.1f} MiB  ({after_burst[side] / idle_rss[side]:.2f}x)")
        print(f"\nload average after: {load_line()}")
    finally:
        for server in servers.values():
            server.stop()
        if "origin" in locals():
            origin.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
