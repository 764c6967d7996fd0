"""Driver of bench/fair_share.sh: one user's dripping uploads and another user's unread console
replies, together, against a running server; meanwhile the administrator's reads, each timed.

  fair_share.py <port> <admin token> <drip tokens, comma-separated> <console tokens> <rounds>

("-" for no tokens: the administrator's reads alone, the reference.)

Prints one line per administrator read ("read <path> <status> <seconds>"), then "closed" once
every attacking connection is closed.
"""
import socket
import sys
import threading
import time

port = int(sys.argv[1])
admin = sys.argv[2]
drip_tokens = [t for t in sys.argv[3].split(",") if t and t != "-"]
console_tokens = [t for t in sys.argv[4].split(",") if t and t != "-"]
rounds = int(sys.argv[5])
PER_SESSION = 10  # inside each session's own bound
DRIP_PERIOD = 4.0
CONSOLE_QUERY = b'{"query":"SELECT REPEAT(\'x\', 5000000) AS a"}'

stop = threading.Event()
held = []
held_mu = threading.Lock()


def connect():
    s = socket.create_connection(("127.0.0.1", port))
    with held_mu:
        held.append(s)
    return s


def drip(token):
    """A multipart upload of 1 MiB that sends one byte every 4 s."""
    try:
        s = connect()
        s.sendall(("POST /api/upload-pdf HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Silent: true\r\n"
                   "Authorization: Bearer %s\r\nContent-Type: multipart/form-data; boundary=zz\r\n"
                   "Content-Length: 1048576\r\n\r\n--zz\r\n" % token).encode())
        while not stop.wait(DRIP_PERIOD):
            s.send(b"x")
    except OSError:
        pass


def unread_console(token):
    """A console statement answering 5 MB, whose reply is never read."""
    try:
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        s.connect(("127.0.0.1", port))
        with held_mu:
            held.append(s)
        s.sendall(("POST /api/raw-query HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Silent: true\r\n"
                   "Authorization: Bearer %s\r\nContent-Type: application/json\r\n"
                   "Content-Length: %d\r\n\r\n" % (token, len(CONSOLE_QUERY))).encode() + CONSOLE_QUERY)
        stop.wait()
    except OSError:
        pass


def timed_get(path):
    t0 = time.time()
    status = "000"
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=30)
        s.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Silent: true\r\n"
                   "Authorization: Bearer %s\r\nConnection: close\r\n\r\n" % (path, admin)).encode())
        got = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            got += chunk
        s.close()
        status = got[9:12].decode() if got.startswith(b"HTTP/1.1 ") else "000"
    except OSError:
        pass
    return status, time.time() - t0


threads = [threading.Thread(target=drip, args=(t,), daemon=True)
           for t in drip_tokens for _ in range(PER_SESSION)]
threads += [threading.Thread(target=unread_console, args=(t,), daemon=True)
            for t in console_tokens for _ in range(PER_SESSION)]
for t in threads:
    t.start()
# Every attacking request has been sent (and the server has taken or refused it).
if threads:
    time.sleep(DRIP_PERIOD + 2)
reads = ["/api/users", "/api/crs/summary", "/api/slik/hitung/F01/progress"]
for _ in range(rounds):
    for path in reads:
        status, seconds = timed_get(path)
        print("read %s %s %.3f" % (path, status, seconds), flush=True)
stop.set()
with held_mu:
    for s in held:
        try:
            s.close()
        except OSError:
            pass
print("closed", flush=True)
