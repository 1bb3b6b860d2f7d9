#!/usr/bin/python3
"""A small TDS 7.1-7.4 responder that stands in for MS SQL Server in tests.

Usage: tds_responder.py FIXTURE.json

It listens on a free port of 127.0.0.1, writes "port N" on standard output
(then "browser N" when it has a SQL Server Browser) and serves until its
standard input closes. Written from the public MS-TDS, MS-SQLR and MS-NLMP
documentation, with just what an ODBC client (FreeTDS) needs: PRELOGIN with
encryption negotiated as a server does (TLS inside PRELOGIN packets), LOGIN7
with a password check or an NTLM Windows login, SQL batches of one or more
statements (separated by semicolons; each statement's answer goes out as it
is made, and the first failing statement ends the batch), the RPC calls of
prepared statements (sp_prepexec, sp_execute, sp_unprepare) and of sp_pkeys,
and attention. Names are compared by the server's collation, also in the
catalogue views the check reads (sys.objects and its neighbours, which a
case-sensitive database only knows in lower case). Every statement it does
not know gets a server ERROR token, so no test can pass on a silent reply; a
batch with one such statement runs none of them, as a server refuses a batch
that does not compile. Each request is logged on standard error.

The fixture (JSON):
  user, password       the one SQL login it accepts
  windows_login        [domain, user, password]: the one Windows (NTLM) login it accepts
  tds_version          highest version it speaks: "7.1", "7.2", "7.3" or "7.4"
  stall                never answer at this request, as a server gone silent: "prelogin",
                       "login", "isolation" (SET TRANSACTION ISOLATION LEVEL), "lookup" (the
                       table's catalogue query: after the answers of the statements before it
                       in its batch), "sp_pkeys", "describe" (SELECT ... WHERE 1=0) or "scan"
                       (the SELECT of the rows)
  encryption           "off" (no certificate: ENCRYPT_NOT_SUP), "on" (encrypts as the client
                       asks, the login at least), "required" (Force Encryption: the whole
                       session, or no session) or "strict" (TDS 8: TLS before any TDS packet;
                       a PRELOGIN in clear is hung up on)
  certificate, key     the server's certificate and key files (PEM), for encryption; without
                       them it makes a self-signed one for certificate_name (default localhost)
                       beside the fixture, as NAME.pem
  collation            "CI" (default: names compared ignoring case) or "CS" (case sensitive)
  default_schema       the login's default schema (default "dbo")
  browser              {"instances": {name: port}, "silent": bool}: a SQL Server Browser on UDP
  redirect             "host,port": as an Azure SQL gateway with the Redirect policy, the
                       login's answer routes the client there, then the connection is closed
  databases            {name: {table: TABLE}}; a table named "schema.table" lies in that
                       schema, else in dbo
TABLE:
  columns              [[name, "int"] | [name, TYPE, size] | [name, TYPE, size, OPTIONS]]; TYPE is
                       smallint, tinyint, varchar, nvarchar, varchar(max), nvarchar(max), char,
                       nchar, text, ntext,
                       decimal, uniqueidentifier, binary, varbinary, datetime2 or datetime;
                       OPTIONS: "collation" (5 bytes in hex) with its "codepage", "scale"
  rows                 [[value, ...]]; null is NULL
  key                  primary key column names (answered to sp_pkeys)
  hang_up_after        close the socket after this many rows of a scan
  stall_after          send this many rows of a scan, then go silent
  error_after          send this many rows of a scan, then an error (a deadlock victim)
  garble_after         send this many rows of a scan, then bytes no server sends and go silent
                       (with garble_cut_row: part of the next row; with garble_hang_up: hang up)
"""
import json
import os
import re
import socket
import struct
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tds_browser  # noqa: E402
import tds_ntlm  # noqa: E402
import tds_tls  # noqa: E402

# Packet types (MS-TDS 2.2.3.1.1).
SQL_BATCH, RPC, REPLY, ATTENTION, LOGIN7, SSPI, PRELOGIN = 0x01, 0x03, 0x04, 0x06, 0x10, 0x11, 0x12
EOM = 0x01
PACKET_SIZE = 4096

# Versions as LOGINACK sends them (MS-TDS 2.2.7.14).
VERSIONS = {"7.1": 0x71000001, "7.2": 0x72090002, "7.3": 0x730B0003, "7.4": 0x74000004}

# PRELOGIN's ENCRYPTION values (MS-TDS 2.2.6.5).
ENCRYPT_OFF, ENCRYPT_ON, ENCRYPT_NOT_SUP, ENCRYPT_REQ = 0, 1, 2, 3
ENCRYPT_NAMES = {0: "ENCRYPT_OFF", 1: "ENCRYPT_ON", 2: "ENCRYPT_NOT_SUP", 3: "ENCRYPT_REQ"}

# Tokens that end a statement's answer, one inside a procedure, the procedure's own.
DONE, DONEINPROC, DONEPROC = 0xFD, 0xFF, 0xFE

# Data types (MS-TDS 2.2.5.4).
INTN, BIGVARCHR, NVARCHAR, BIGCHAR, NCHAR, TEXT, NTEXT = 0x26, 0xA7, 0xE7, 0xAF, 0xEF, 0x23, 0x63
DECIMALN, GUID, BIGBINARY, BIGVARBIN, DATETIME2N, DATETIMN = 0x6A, 0x24, 0xAD, 0xA5, 0x2A, 0x6F
NULL_LENGTH = 0xFFFF

# Slovenian_CI_AS: LCID 0x0424 (code page 1250), case insensitive, sort id 0.
COLLATION_1250 = bytes([0x24, 0x04, 0xD0, 0x00, 0x00])

SERVER_NAME = "TDSRESPONDER"


class HangUp(Exception):
    """The fixture asked for the connection to end here."""


def log(*parts):
    print("tds_responder:", *parts, file=sys.stderr, flush=True)


def b_varchar(text):
    data = text.encode("utf-16-le")
    return bytes([len(data) // 2]) + data


def us_varchar(text):
    data = text.encode("utf-16-le")
    return struct.pack("<H", len(data) // 2) + data


class Column:
    """A column of a fixture table: its TYPE_INFO and how it writes a value."""

    KINDS = ("int", "smallint", "tinyint", "varchar", "nvarchar", "char", "nchar", "varchar(max)", "nvarchar(max)", "text", "ntext",
             "decimal", "uniqueidentifier", "binary", "varbinary", "datetime2", "datetime")

    def __init__(self, definition):
        self.name, self.kind = definition[0], definition[1]
        self.size = definition[2] if len(definition) > 2 else 4
        options = definition[3] if len(definition) > 3 else {}
        # The code page of a one-byte text column follows its collation's LCID.
        self.codepage = options.get("codepage", "cp1250")
        self.collation = bytes.fromhex(options["collation"]) if "collation" in options else COLLATION_1250
        self.scale = options.get("scale", 0)
        if self.kind not in self.KINDS:
            raise ValueError("unknown column type " + self.kind)

    def encode(self, value):
        if self.kind in ("varchar", "char", "varchar(max)", "text"):
            return value.encode(self.codepage)
        return value.encode("utf-16-le", "surrogatepass")

    def type_info(self, in_parts=True):
        kind = self.kind
        if kind == "int":
            return bytes([INTN, 4])
        if kind == "smallint":
            return bytes([INTN, 2])
        if kind == "tinyint":
            return bytes([INTN, 1])
        if kind in ("varchar", "char"):
            return bytes([BIGVARCHR if kind == "varchar" else BIGCHAR]) + struct.pack("<H", self.size) + self.collation
        if kind in ("nvarchar", "nchar"):
            return bytes([NVARCHAR if kind == "nvarchar" else NCHAR]) + struct.pack("<H", 2 * self.size) + self.collation
        if kind in ("varchar(max)", "nvarchar(max)"):
            return bytes([BIGVARCHR if kind == "varchar(max)" else NVARCHAR]) + b"\xFF\xFF" + self.collation
        if kind in ("text", "ntext"):
            # From TDS 7.2 the table name comes in parts (MS-TDS 2.2.7.4).
            table = b"\x01" + us_varchar("SUBJEKT") if in_parts else us_varchar("SUBJEKT")
            return bytes([TEXT if kind == "text" else NTEXT]) + struct.pack("<i", 0x7FFFFFFF) + self.collation + table
        if kind == "decimal":
            return bytes([DECIMALN, 17, 38, self.scale])
        if kind == "uniqueidentifier":
            return bytes([GUID, 16])
        if kind in ("binary", "varbinary"):
            return bytes([BIGBINARY if kind == "binary" else BIGVARBIN]) + struct.pack("<H", self.size)
        if kind == "datetime2":
            return bytes([DATETIME2N, 7])
        return bytes([DATETIMN, 8])

    def value(self, value):
        kind = self.kind
        if kind == "int":
            return b"\x00" if value is None else b"\x04" + struct.pack("<i", value)
        if kind == "smallint":
            return b"\x00" if value is None else b"\x02" + struct.pack("<h", value)
        if kind == "tinyint":
            return b"\x00" if value is None else b"\x01" + struct.pack("<B", value)
        if kind in ("varchar(max)", "nvarchar(max)"):
            if value is None:
                return b"\xFF" * 8
            data = self.encode(value)
            # PLP: the total length, then chunks of at most 1000 bytes, then a zero chunk.
            chunks = b"".join(struct.pack("<I", len(data[at:at + 1000])) + data[at:at + 1000]
                              for at in range(0, len(data), 1000))
            return struct.pack("<Q", len(data)) + chunks + struct.pack("<I", 0)
        if kind in ("text", "ntext"):
            if value is None:
                return b"\x00"
            data = self.encode(value)
            return b"\x10" + b"\x01" * 16 + b"\x00" * 8 + struct.pack("<i", len(data)) + data
        if kind in ("decimal", "uniqueidentifier", "datetime2", "datetime"):
            if value is None:
                return b"\x00"
            data = self.fixed(value)
            return bytes([len(data)]) + data
        if value is None:
            return struct.pack("<H", NULL_LENGTH)
        if kind in ("binary", "varbinary"):
            data = bytes.fromhex(value)
            return struct.pack("<H", len(data)) + data
        data = self.encode(value)
        if kind == "char":
            data = data.ljust(self.size, b" ")
        elif kind == "nchar":
            data = data + " ".encode("utf-16-le") * (self.size - len(data) // 2)
        return struct.pack("<H", len(data)) + data

    def fixed(self, value):
        if self.kind == "decimal":
            digits = value.replace("-", "").replace(".", "")
            return (b"\x00" if value.startswith("-") else b"\x01") + int(digits).to_bytes(16, "little")
        if self.kind == "uniqueidentifier":
            import uuid
            return uuid.UUID(value).bytes_le
        import datetime
        stamp = datetime.datetime.fromisoformat(value)
        days = (stamp.date() - datetime.date(1 if self.kind == "datetime2" else 1900, 1, 1)).days
        seconds = stamp.hour * 3600 + stamp.minute * 60 + stamp.second
        if self.kind == "datetime":
            return struct.pack("<iI", days, seconds * 300 + stamp.microsecond * 300 // 1000000)
        ticks = seconds * 10 ** 7 + stamp.microsecond * 10
        return ticks.to_bytes(5, "little") + days.to_bytes(3, "little")


class Session:
    """One client connection, from PRELOGIN to its end."""

    def __init__(self, sock, fixture):
        self.sock, self.fixture = sock, fixture
        self.channel = tds_tls.Channel(sock)
        self.version = VERSIONS["7.4"]
        self.database = "master"
        self.prepared = {}  # handle -> statement text
        self.pending = b""  # the answers of a batch's statements so far

    # --- packets ------------------------------------------------------------

    def read_exact(self, count):
        data = b""
        while len(data) < count:
            piece = self.channel.recv(count - len(data))
            if not piece:
                raise HangUp()
            data += piece
        return data

    def read_packet(self):
        """One packet: its type and payload."""
        kind, _, length = struct.unpack(">BBH", self.read_exact(8)[:4])
        return kind, self.read_exact(length - 8)

    def read_message(self):
        """A whole message: its packet type and payload."""
        payload, kind = b"", None
        while True:
            kind, status, length = struct.unpack(">BBH", self.read_exact(8)[:4])
            payload += self.read_exact(length - 8)
            if status & EOM:
                return kind, payload

    def send(self, data, final=True):
        """Sends `data` as reply packets; the last one ends the message if `final`."""
        step = PACKET_SIZE - 8
        pieces = [data[at:at + step] for at in range(0, len(data), step)] or [b""]
        for number, piece in enumerate(pieces):
            status = EOM if final and number == len(pieces) - 1 else 0
            header = struct.pack(">BBHHBB", REPLY, status, len(piece) + 8, 0, (number + 1) % 256, 0)
            self.channel.sendall(header + piece)

    # --- tokens (MS-TDS 2.2.7) ---------------------------------------------

    def at_least(self, version):
        return self.version >= VERSIONS[version]

    def done(self, status=0x00, count=None, command=0xC1, token=DONE):
        if count is not None:
            status |= 0x10
        if token == DONEINPROC:
            status |= 0x01  # more follows: the procedure's own status and DONEPROC
        rows = struct.pack("<Q" if self.at_least("7.2") else "<I", count or 0)
        return bytes([token]) + struct.pack("<HH", status, command) + rows

    def message(self, token, number, state, severity, text):
        line = struct.pack("<I" if self.at_least("7.2") else "<H", 1)
        body = (struct.pack("<IBB", number, state, severity) + us_varchar(text)
                + b_varchar(SERVER_NAME) + b_varchar("") + line)
        return bytes([token]) + struct.pack("<H", len(body)) + body

    def error(self, number, text, state=1, severity=16):
        log("error", number, text)
        return self.message(0xAA, number, state, severity, text)

    def info(self, number, text):
        return self.message(0xAB, number, 1, 0, text)

    def env_change(self, kind, new, old):
        body = bytes([kind]) + new + old
        return b"\xE3" + struct.pack("<H", len(body)) + body

    def database_change(self, name):
        old, self.database = self.database, name
        return (self.env_change(1, b_varchar(name), b_varchar(old))
                + self.info(5701, "Changed database context to '%s'." % name))

    # --- the exchange -----------------------------------------------------

    def run(self):
        try:
            login_only = self.prelogin()
            if not self.login(login_only):
                return
            while True:
                kind, payload = self.read_message()
                try:
                    if kind == SQL_BATCH:
                        self.batch(payload)
                    elif kind == RPC:
                        self.rpc(payload)
                    elif kind == ATTENTION:
                        log("attention")
                        self.send(self.done(status=0x20))
                    else:
                        raise ValueError("packet type 0x%02x not understood" % kind)
                except HangUp:
                    raise
                except Exception as fault:  # a request it cannot read still gets an answer
                    self.send(self.error(50000, "tds_responder: %r" % fault) + self.done(status=0x02))
        except (HangUp, ConnectionError):
            pass
        finally:
            self.sock.close()

    def stall(self, where):
        """As a server gone silent at `where`: reads on, answers nothing, not even an attention."""
        if self.fixture.get("stall") == where:
            log("stalling at", where)
            if self.pending:  # the answers before it in its batch, flushed
                self.send(self.pending, final=False)
                self.pending = b""
            while self.sock.recv(4096):
                pass
            raise HangUp()

    def prelogin(self):
        """The PRELOGIN exchange; then the TLS handshake when encryption was agreed.
        Returns whether only the login is to be encrypted."""
        server = self.fixture.get("encryption", "off")
        if server == "strict":
            first = self.sock.recv(1, socket.MSG_PEEK)
            if first[:1] != b"\x16":  # a TLS handshake record comes first under TDS 8
                log("strict encryption: a client spoke TDS in clear; hanging up")
                raise HangUp()
            log("strict encryption: TLS first (not served here)")
            raise HangUp()
        kind, payload = self.read_message()
        if kind != PRELOGIN:
            self.send(self.error(50000, "tds_responder: PRELOGIN expected") + self.done(status=0x02))
            raise HangUp()
        asked = prelogin_option(payload, 0x01)
        client = asked[0] if asked else ENCRYPT_OFF
        log("prelogin encryption", ENCRYPT_NAMES.get(client, client))
        self.stall("prelogin")
        # The server's answer as MS-TDS 2.2.6.5 tabulates it.
        if server == "off":
            answer = ENCRYPT_NOT_SUP
        elif server == "required":
            answer = ENCRYPT_REQ
        else:
            answer = ENCRYPT_ON if client in (ENCRYPT_ON, ENCRYPT_REQ) else client
        # VERSION (Azure SQL's gateway says 12.0.2000.8), ENCRYPTION, INSTOPT, MARS off; then the terminator.
        version = bytes([12, 0, 0x07, 0xD0, 0, 8]) if "redirect" in self.fixture else bytes([15, 0, 0x07, 0xD0, 0, 0])
        options = [(0x00, version), (0x01, bytes([answer])), (0x02, b"\x00"), (0x04, b"\x00")]
        offset, head, data = 5 * len(options) + 1, b"", b""
        for token, value in options:
            head += struct.pack(">BHH", token, offset + len(data), len(value))
            data += value
        # What follows is logged before the answer goes: a client that hangs up
        # on it may end before a line written after it.
        unencrypted = answer == ENCRYPT_NOT_SUP or (server == "off" and client == ENCRYPT_NOT_SUP)
        if unencrypted and client in (ENCRYPT_ON, ENCRYPT_REQ):
            log("the client wants encryption, which this server cannot give")
        elif not unencrypted and server == "required" and client == ENCRYPT_NOT_SUP:
            log("encryption is required and the client cannot encrypt; hanging up")
        self.send(head + b"\xFF" + data)
        if unencrypted:
            if client in (ENCRYPT_ON, ENCRYPT_REQ):
                raise HangUp()
            return False
        if server == "required" and client == ENCRYPT_NOT_SUP:
            raise HangUp()
        context = tds_tls.server_context(self.fixture["certificate"], self.fixture["key"])
        try:
            version = self.channel.start(context, self.read_packet)
        except Exception as fault:
            log("TLS handshake failed:", fault)
            raise HangUp()
        login_only = answer == ENCRYPT_OFF
        log("encrypted with", version, "(the login only)" if login_only else "(the whole session)")
        return login_only

    def login(self, login_only):
        kind, packet = self.read_message()
        if login_only:
            self.channel.stop()  # the answer to the login and all after it go in clear
        if kind != LOGIN7:
            self.send(self.error(50000, "tds_responder: LOGIN7 expected") + self.done(status=0x02))
            return False
        self.stall("login")

        def text(at, obfuscated=False):
            offset, chars = struct.unpack_from("<HH", packet, at)
            raw = bytearray(packet[offset:offset + 2 * chars])
            if obfuscated:  # each byte: nibbles swapped, then XOR 0xA5
                raw = bytearray(((b ^ 0xA5) >> 4) | (((b ^ 0xA5) & 0x0F) << 4) for b in raw)
            return raw.decode("utf-16-le")

        client_version = struct.unpack_from("<I", packet, 4)[0]
        user, password, database = text(40), text(44, True), text(68)
        highest = VERSIONS[self.fixture.get("tds_version", "7.4")]
        self.version = min(client_version, highest)
        integrated = bool(packet[25] & 0x80)  # OptionFlags2 fIntSecurity
        log("login user=%r database=%r client version 0x%08x, answering 0x%08x%s"
            % (user, database, client_version, self.version, " integrated security" if integrated else ""))
        if self.version < VERSIONS["7.1"]:
            self.send(self.error(50000, "tds_responder: TDS 7.1 or later is needed", severity=20)
                      + self.done(status=0x02))
            return False
        if integrated:
            offset, length = struct.unpack_from("<HH", packet, 78)
            user = self.windows_login(packet[offset:offset + length], user, password)
            if user is None:
                return False
        elif user != self.fixture["user"] or password != self.fixture["password"]:
            self.send(self.error(18456, "Login failed for user '%s'." % user, severity=14)
                      + self.done(status=0x02))
            return False

        reply = b""
        if database:
            if self.find_database(database) is None:
                self.send(self.error(4060, 'Cannot open database "%s" requested by the login. The login failed.'
                                     % database, severity=11)
                          + self.error(18456, "Login failed for user '%s'." % user, severity=14)
                          + self.done(status=0x02))
                return False
            reply += self.database_change(self.find_database(database))
        reply += self.env_change(7, b"\x05" + COLLATION_1250, b"\x00")
        reply += self.env_change(2, b_varchar("us_english"), b_varchar(""))
        reply += self.info(5703, "Changed language setting to us_english.")
        program = b_varchar("Microsoft SQL Server") + bytes([15, 0, 0x07, 0xD0])
        body = b"\x01" + struct.pack(">I", self.version) + program
        reply += b"\xAD" + struct.pack("<H", len(body)) + body
        reply += self.env_change(4, b_varchar(str(PACKET_SIZE)), b_varchar(str(PACKET_SIZE)))
        if "redirect" in self.fixture:
            # ENVCHANGE routing (MS-TDS 2.2.7.9, type 20): protocol TCP, port, server.
            host, port = self.fixture["redirect"].split(",")
            route = b"\x00" + struct.pack("<H", int(port)) + us_varchar(host)
            body = bytes([20]) + struct.pack("<H", len(route)) + route + b"\x00\x00"
            reply += b"\xE3" + struct.pack("<H", len(body)) + body
            self.send(reply + self.done(command=0))
            log("routed the client to", self.fixture["redirect"], "and hanging up")
            raise HangUp()
        self.send(reply + self.done(command=0))
        return True

    def windows_login(self, negotiate, sql_user, sql_password):
        """An NTLM login: the NEGOTIATE in LOGIN7, our CHALLENGE, the client's
        AUTHENTICATE. Returns DOMAIN\\user, or None after refusing it."""
        refused = ("Login failed. The login is from an untrusted domain and cannot be used with Integrated"
                   " authentication.")
        try:
            flags, domain, workstation = tds_ntlm.negotiate_info(negotiate)
        except ValueError as fault:
            self.send(self.error(18452, refused, severity=14) + self.done(status=0x02))
            log("sspi:", fault)
            return None
        log("sspi negotiate flags=0x%08x domain=%r workstation=%r sql user=%r sql password given=%s"
            % (flags, domain, workstation, sql_user, bool(sql_password)))
        expected = self.fixture.get("windows_login")
        challenge, server_challenge = tds_ntlm.challenge_message(expected[0] if expected else "WORKGROUP")
        self.send(b"\xED" + struct.pack("<H", len(challenge)) + challenge)
        kind, answer = self.read_message()
        if kind != SSPI:
            self.send(self.error(50000, "tds_responder: an SSPI message was expected") + self.done(status=0x02))
            return None
        info = tds_ntlm.authenticate_info(answer)
        name = info["domain"] + "\\" + info["user"]
        log("sspi authenticate domain=%r user=%r ntlm%s" % (info["domain"], info["user"],
                                                             "v2" if len(info["nt_response"]) > 24 else "v1"))
        if not expected or not tds_ntlm.verify_v2(info, server_challenge, *expected):
            self.send(self.error(18452, refused, severity=14) + self.done(status=0x02))
            return None
        return name

    def same(self, a, b):
        """Whether two names are one by the server's collation."""
        return a == b if self.fixture.get("collation", "CI") == "CS" else a.lower() == b.lower()

    def find_database(self, name):
        for known in self.fixture["databases"]:
            if self.same(known, name):
                return known
        return None

    def tables(self):
        """The current database's tables as (schema, name, TABLE)."""
        for key, table in self.fixture["databases"].get(self.database, {}).items():
            schema, _, name = key.rpartition(".")
            yield schema or "dbo", name, table

    def find_table(self, name, schema=None):
        """A table by its name as the server resolves it: in `schema`, or else in
        the login's default schema, then in dbo."""
        schemas = [schema] if schema else [self.fixture.get("default_schema", "dbo"), "dbo"]
        for wanted in schemas:
            for known_schema, known, table in self.tables():
                if self.same(known_schema, wanted) and self.same(known, name):
                    return table
        return None

    def skip_headers(self, payload):
        # From TDS 7.2 a request starts with ALL_HEADERS, its length first.
        return payload[struct.unpack_from("<I", payload)[0]:] if self.at_least("7.2") else payload

    def batch(self, payload):
        sql = self.skip_headers(payload).decode("utf-16-le")
        log("batch", repr(sql))
        statements = [part for part in split_statements(sql) if part.strip()] or [""]
        for part in statements:
            if not self.understood(part):
                # A batch that does not compile runs no statement of it.
                self.send(self.statement(part))
                return
        # The answers go out together, as a server's output buffer sends them
        # (one at a time, a small one would wait for the client's delayed ACK).
        self.pending = b""
        for at, part in enumerate(statements):
            reply = self.statement(part)
            last = at + 1 == len(statements)
            failed = reply[-(self.done_size()) + 1] & 0x02
            if last or failed:
                reply, self.pending = self.pending + reply, b""
                self.send(reply)
                return
            # DONE_MORE: another statement's answer follows.
            reply = bytearray(reply)
            reply[-(self.done_size()) + 1] |= 0x01
            self.pending += bytes(reply)

    def done_size(self):
        return 13 if self.at_least("7.2") else 9

    def understood(self, sql):
        """Whether `statement` would answer `sql` with more than "not understood"."""
        sql = sql.strip().rstrip(";").strip()
        name = r"(?:\[[^\]]+\]|\"[^\"]+\"|\w+)"
        return bool(re.match(r"(?is)set\s+transaction\s+isolation", sql) or re.search(r"(?i)information_schema", sql)
                    or match_catalogue(sql) is not None or re.fullmatch(r"(?is)use\s+.+", sql)
                    or re.fullmatch(r"(?is)set\s+(textsize\s+\d+|implicit_transactions\s+(on|off)|quoted_identifier\s+on)",
                                    sql)
                    or re.fullmatch(r"(?is)select\s+(.+?)\s+from\s+(?:(%s)\.)?(%s)(\s+where\s+1\s*=\s*0)?" % (name, name),
                                    sql))

    def statement(self, sql, token=DONE):
        """The whole reply to one statement, ended by a DONE or DONEINPROC `token`."""
        sql = sql.strip().rstrip(";").strip()
        failed = self.done(status=0x02, token=token)
        if re.match(r"(?is)set\s+transaction\s+isolation", sql):
            self.stall("isolation")
        elif re.search(r"(?i)information_schema", sql) or match_catalogue(sql) is not None:
            self.stall("lookup")
        elif re.match(r"(?is)select\s", sql):
            self.stall("describe" if re.search(r"(?i)where\s+1\s*=\s*0\s*$", sql) else "scan")
        match = re.fullmatch(r"(?is)select\s+(\w+)\s*,\s*(\w+)\s*,\s*schema_name\(\)\s+from\s+(\w+)\.(\w+)\s+"
                             r"where\s+upper\((\w+)\)\s*=\s*upper\(N'((?:[^']|'')*)'\)", sql)
        if match:
            return self.table_lookup(match, token)
        catalogue = match_catalogue(sql)
        if catalogue is not None:
            return self.catalogue(catalogue, token)
        match = re.fullmatch(r"(?is)use\s+(\[[^\]]+\]|\"[^\"]+\"|\w+)", sql)
        if match:
            name = unquote(match.group(1))
            if self.find_database(name) is None:
                return self.error(911, "Database '%s' does not exist. Make sure that the name is entered correctly."
                                  % name) + failed
            return self.database_change(self.find_database(name)) + self.done(token=token)
        if re.fullmatch(r"(?is)set\s+(transaction\s+isolation\s+level\s+read\s+(un)?committed"
                        r"|textsize\s+\d+|implicit_transactions\s+(on|off)|quoted_identifier\s+on)", sql):
            return self.done(token=token)
        name = r"(?:\[[^\]]+\]|\"[^\"]+\"|\w+)"
        match = re.fullmatch(r"(?is)select\s+(.+?)\s+from\s+(?:(%s)\.)?(%s)(\s+where\s+1\s*=\s*0)?" % (name, name), sql)
        if match:
            schema = unquote(match.group(2)) if match.group(2) else None
            return self.select(match.group(1), schema, unquote(match.group(3)), bool(match.group(4)), token)
        return self.error(50000, "tds_responder: statement not understood: " + sql) + failed

    def table_lookup(self, match, token):
        """The catalogue query that finds a table whatever the case of its name:
        INFORMATION_SCHEMA.TABLES, whose names are upper case, as a case-sensitive
        server wants them written."""
        failed = self.done(status=0x02, token=token)
        schema_column, name_column, view, catalogue, upper_column, wanted = match.groups()
        for written, real in ((schema_column, "TABLE_SCHEMA"), (name_column, "TABLE_NAME"),
                              (view, "INFORMATION_SCHEMA"), (catalogue, "TABLES"), (upper_column, "TABLE_NAME")):
            if not self.same(written, real):
                return self.error(208 if written in (view, catalogue) else 207,
                                  ("Invalid object name '%s'." if written in (view, catalogue)
                                   else "Invalid column name '%s'.") % written) + failed
        wanted = wanted.replace("''", "'")
        columns = [Column([schema_column, "nvarchar", 128]), Column([name_column, "nvarchar", 128]),
                   Column(["", "nvarchar", 128])]
        rows = [[schema, name, self.fixture.get("default_schema", "dbo")] for schema, name, _ in self.tables()
                if name.upper() == wanted.upper()]
        return (self.column_metadata(columns) + b"".join(self.row(columns, row) for row in rows)
                + self.done(count=len(rows), token=token))

    def catalogue(self, written, token):
        """The catalogue query that finds a table whatever the case of its name,
        with its columns in order and the place of each in the primary key,
        from sys.objects and its neighbours: their names as the database's
        collation has them (lower case, which a case-sensitive database
        insists on), the aliases as declared."""
        failed = self.done(status=0x02, token=token)
        # Objects are resolved before the names bound to them, as a server does.
        order = {"object": 0, "alias": 1, "column": 2}
        for kind, text, pairs in sorted(written["names"], key=lambda name: order[name[0]]):
            if all(self.same(got, real) for got, real in pairs):
                continue
            if kind == "object":
                return self.error(208, "Invalid object name '%s'." % text) + failed
            if kind == "alias":
                return self.error(4104, 'The multi-part identifier "%s" could not be bound.' % text) + failed
            return self.error(207, "Invalid column name '%s'." % text) + failed
        wanted = written["literal"]
        columns = [Column(["name", "nvarchar", 128]), Column(["name", "nvarchar", 128]), Column(["", "nvarchar", 128]),
                   Column(["name", "nvarchar", 128]), Column(["key_ordinal", "tinyint"])]
        default = self.fixture.get("default_schema", "dbo")
        found = sorted(((schema, name, table) for schema, name, table in self.tables()
                        if name.upper() == wanted.upper()), key=lambda t: (self.sort_key(t[0]), self.sort_key(t[1])))
        rows = []
        for schema, name, table in found:
            key = table.get("key", [])
            for definition in table["columns"]:
                place = [at + 1 for at, part in enumerate(key) if part == definition[0]]
                rows.append([schema, name, default, definition[0], place[0] if place else None])
        return (self.column_metadata(columns) + b"".join(self.row(columns, row) for row in rows)
                + self.done(count=len(rows), token=token))

    def sort_key(self, name):
        """A name's place in ORDER BY: by letters, and where only case differs
        (in a case-sensitive collation) lower case first, as Windows collations sort."""
        return (name.lower(), name.swapcase()) if self.fixture.get("collation", "CI") == "CS" else (name.lower(),)

    def select(self, column_list, schema, table_name, metadata_only, token):
        failed = self.done(status=0x02, token=token)
        table = self.find_table(table_name, schema)
        if table is None:
            shown = schema + "." + table_name if schema else table_name
            return self.error(208, "Invalid object name '%s'." % shown) + failed
        columns = [Column(definition) for definition in table["columns"]]
        if column_list.strip() == "*":
            chosen = list(range(len(columns)))
        elif column_list.strip() == "1":
            chosen = [None]
        else:
            chosen = []
            for name in (unquote(part.strip()) for part in column_list.split(",")):
                found = [at for at, column in enumerate(columns) if self.same(column.name, name)]
                if not found:
                    return self.error(207, "Invalid column name '%s'." % name) + failed
                chosen.append(found[0])
        shown = [columns[at] if at is not None else Column(["", "int"]) for at in chosen]
        rows = [] if metadata_only else [[row[at] if at is not None else 1 for at in chosen] for row in table["rows"]]
        head = self.column_metadata(shown)
        if "error_after" in table and not metadata_only:
            # A server that fails mid-result (a deadlock victim, say): the rows
            # before, then its ERROR token and a DONE that says so.
            cut = table["error_after"]
            return (head + b"".join(self.row(shown, row) for row in rows[:cut])
                    + self.error(1205, "Transaction (Process ID 53) was deadlocked on lock resources with another"
                                 " process and has been chosen as the deadlock victim. Rerun the transaction.",
                                 severity=13)
                    + self.done(status=0x02, token=token))
        if "garble_after" in table and not metadata_only:
            # Bytes no server sends: a token type that does not exist.
            cut = table["garble_after"]
            tail = self.row(shown, rows[cut])[:-3] if table.get("garble_cut_row") else b"\x99garbage"
            self.send(head + b"".join(self.row(shown, row) for row in rows[:cut]) + tail)
            raise HangUp() if table.get("garble_hang_up") else self.stall_in_result()
        cut = min(table.get("hang_up_after", len(rows)), table.get("stall_after", len(rows)))
        if cut < len(rows):
            self.send(head + b"".join(self.row(shown, row) for row in rows[:cut]), final=False)
            if "hang_up_after" in table:
                log("hanging up after", cut, "rows")
                raise HangUp()
            self.stall_in_result()
        return head + b"".join(self.row(shown, row) for row in rows) + self.done(count=len(rows), token=token)

    def stall_in_result(self):
        """Silent mid-result; only an attention is answered, as a server does."""
        log("stalling in a result")
        while True:
            kind, _ = self.read_message()
            if kind == ATTENTION:
                log("attention")
                self.send(self.done(status=0x20))
                raise HangUp()

    def column_metadata(self, columns):
        data = b"\x81" + struct.pack("<H", len(columns))
        user_type = "<I" if self.at_least("7.2") else "<H"
        for column in columns:
            # Flags: nullable, updatability unknown.
            data += struct.pack(user_type, 0) + struct.pack("<H", 0x0009) + column.type_info(self.at_least("7.2")) + b_varchar(column.name)
        return data

    def row(self, columns, values):
        if self.at_least("7.3") and None in values:
            # NBCROW: a bit per column for NULL, then the other values only.
            bitmap = bytearray((len(values) + 7) // 8)
            for at, value in enumerate(values):
                if value is None:
                    bitmap[at // 8] |= 1 << (at % 8)
            return b"\xD2" + bytes(bitmap) + b"".join(
                column.value(value) for column, value in zip(columns, values) if value is not None)
        return b"\xD1" + b"".join(column.value(value) for column, value in zip(columns, values))

    def rpc(self, payload):
        """The procedures FreeTDS calls: prepared statements and sp_pkeys."""
        data = self.skip_headers(payload)
        name_length = struct.unpack_from("<H", data)[0]
        if name_length == 0xFFFF:
            name = PROCEDURE_IDS.get(struct.unpack_from("<H", data, 2)[0], "#%d" % struct.unpack_from("<H", data, 2)[0])
            at = 4
        else:
            name = data[2:2 + 2 * name_length].decode("utf-16-le").split(".")[-1].lower()
            at = 2 + 2 * name_length
        params = read_params(data, at + 2)  # after the option flags
        log("rpc", name, params)
        if params is None:
            body, handle = self.error(50000, "tds_responder: a parameter type of %s not understood" % name), None
        elif name in ("sp_prepexec", "sp_prepare", "sp_executesql"):
            sql = params[2 if name != "sp_executesql" else 0][1]
            handle = None
            if name != "sp_executesql":
                handle = len(self.prepared) + 1
                self.prepared[handle] = sql
            body = self.statement(sql, DONEINPROC) if name != "sp_prepare" else b""
        elif name == "sp_execute" and params and params[0][1] in self.prepared:
            body, handle = self.statement(self.prepared[params[0][1]], DONEINPROC), None
        elif name == "sp_unprepare":
            body, handle = b"", None
        elif name == "sp_pkeys":
            body, handle = self.primary_key(dict((n.lower(), v) for n, v in params)), None
        else:
            body, handle = self.error(50000, "tds_responder: procedure not understood: " + name), None
        reply = body + b"\x79" + struct.pack("<i", 0)  # RETURNSTATUS
        if handle is not None:  # RETURNVALUE of the @handle output parameter
            user_type = struct.pack("<I" if self.at_least("7.2") else "<H", 0)
            reply += (b"\xAC" + struct.pack("<H", 0) + b_varchar("@handle") + b"\x01" + user_type
                      + struct.pack("<H", 0x0009) + bytes([INTN, 4]) + b"\x04" + struct.pack("<i", handle))
        self.send(reply + self.done(command=0xE0, token=DONEPROC))

    def primary_key(self, params):
        """sp_pkeys' result set, from the table's key, in sp_pkeys' own types:
        sysname (nvarchar(128)) columns and KEY_SEQ a smallint."""
        self.stall("sp_pkeys")
        table_name = params.get("@table_name") or ""
        owner = params.get("@table_owner") or None
        found = [(schema, name, table) for schema, name, table in self.tables()
                 if self.same(name, table_name) and (owner is None or self.same(schema, owner))]
        if owner is None:  # the default schema's table, else dbo's
            default = self.fixture.get("default_schema", "dbo")
            found = ([f for f in found if self.same(f[0], default)] or [f for f in found if self.same(f[0], "dbo")])
        columns = [Column([name, "nvarchar", 128]) for name in ("TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME",
                                                                   "COLUMN_NAME")]
        columns += [Column(["KEY_SEQ", "smallint"]), Column(["PK_NAME", "nvarchar", 128])]
        rows = []
        for schema, name, table in found[:1]:
            rows = [[self.database, schema, name, key, seq + 1, "PK_" + name]
                    for seq, key in enumerate(table.get("key", []))]
        return (self.column_metadata(columns) + b"".join(self.row(columns, row) for row in rows)
                + self.done(count=len(rows), token=DONEINPROC))


# Procedures called by number (MS-TDS 2.2.6.6, ProcID).
PROCEDURE_IDS = {10: "sp_executesql", 11: "sp_prepare", 12: "sp_execute", 13: "sp_prepexec", 15: "sp_unprepare"}


def read_params(data, at):
    """An RPC's parameters as (name, value) pairs, or None at a type it does not read."""
    params = []
    while at < len(data):
        name_length = data[at]
        name = data[at + 1:at + 1 + 2 * name_length].decode("utf-16-le")
        at += 1 + 2 * name_length + 1  # the name, then the status flags
        kind = data[at]
        if kind == INTN:
            size = data[at + 2]
            value = struct.unpack_from("<i", data, at + 3)[0] if size == 4 else None
            at += 3 + size
        elif kind in (NVARCHAR, NCHAR):
            size = struct.unpack_from("<H", data, at + 8)[0]
            at += 1 + 2 + 5 + 2
            value = None if size == NULL_LENGTH else data[at:at + size].decode("utf-16-le")
            at += 0 if size == NULL_LENGTH else size
        elif kind == NTEXT:
            at += 1 + 4 + 5  # FreeTDS sends a statement as NTEXT: its length and text, no text pointer
            size = struct.unpack_from("<i", data, at)[0]
            value = None if size < 0 else data[at + 4:at + 4 + size].decode("utf-16-le")
            at += 4 + max(size, 0)
        else:
            return None
        params.append((name, value))
    return params


# The catalogue query of the check, word for word but for spacing; "?" is the
# name looked for. A server compares keywords and built-in functions
# ignoring case, the other names by the database's collation.
CATALOGUE = ("SELECT s.name, o.name, SCHEMA_NAME(), c.name, ic.key_ordinal FROM sys.objects AS o"
             " JOIN sys.schemas AS s ON s.schema_id = o.schema_id"
             " JOIN sys.columns AS c ON c.object_id = o.object_id"
             " LEFT JOIN sys.indexes AS i ON i.object_id = o.object_id AND i.is_primary_key = 1"
             " LEFT JOIN sys.index_columns AS ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id"
             " AND ic.column_id = c.column_id"
             " WHERE o.type IN ('U', 'V') AND UPPER(o.name) = UPPER(N'?')"
             " ORDER BY s.name, o.name, c.column_id")
KEYWORDS = {"select", "from", "as", "join", "left", "on", "and", "where", "in", "order", "by", "upper", "schema_name"}
ALIASES = {"s", "o", "c", "i", "ic"}
TOKEN = re.compile(r"\s*(?:(N?'(?:[^']|'')*')|(\[(?:[^\]]|\]\])*\]|\"(?:[^\"]|\"\")*\")|(\w+)|(\S))")


def tokens(sql):
    """The tokens of `sql`: ("text", value), ("name", name, quoted) or ("mark", character)."""
    out, at = [], 0
    while at < len(sql):
        match = TOKEN.match(sql, at)
        if not match or match.end() == at:
            break
        at = match.end()
        text, quoted, word, mark = match.groups()
        if text is not None:
            out.append(("text", text[text.index("'") + 1:-1].replace("''", "'")))
        elif quoted is not None:
            out.append(("name", quoted[1:-1].replace(quoted[-1] * 2, quoted[-1]), True))
        elif word is not None:
            out.append(("name", word, False))
        elif mark is not None:
            out.append(("mark", mark))
    return out


def match_catalogue(sql):
    """`sql` as the catalogue query: the name it looks for and each name as
    written beside what it must be by the collation, as (kind, shown, [(written,
    real), ...]), or None for another statement."""
    if "sys" not in sql.lower():
        return None
    written, template = tokens(sql), CATALOGUE_TOKENS
    if len(written) != len(template):
        return None
    names, literal = [], None
    # Aliases are declared after their first use: what each declaration spells.
    declared = {want[1]: got[1] for at, (got, want) in enumerate(zip(written, template))
                if want[0] == "name" and want[1] in ALIASES and template[at - 1][1] == "AS"}
    for at, (got, want) in enumerate(zip(written, template)):
        if want[0] == "text" and want[1] == "?":
            if got[0] != "text":
                return None
            literal = got[1]
        elif want[0] != got[0]:
            return None
        elif want[0] in ("text", "mark"):
            if got[1] != want[1]:
                return None
        elif want[1].lower() in KEYWORDS:
            if got[2] or got[1].lower() != want[1].lower():
                return None
        elif got[1].lower() != want[1].lower():
            return None  # another name altogether: not this statement
        elif want[1] == "sys":
            continue  # with the object name that follows
        elif at >= 2 and template[at - 2][1] == "sys":
            names.append(("object", written[at - 2][1] + "." + got[1], [(written[at - 2][1], "sys"), (got[1], want[1])]))
        elif want[1] in ALIASES and template[at - 1][1] == "AS":
            continue
        elif want[1] in ALIASES:
            names.append(("alias", got[1] + "." + written[at + 2][1], [(got[1], declared.get(want[1], want[1]))]))
        else:
            names.append(("column", got[1], [(got[1], want[1])]))
    return {"literal": literal, "names": names}


CATALOGUE_TOKENS = tokens(CATALOGUE)


def split_statements(sql):
    """The statements of a batch, split at semicolons outside texts and quoted names."""
    parts, current, quote = [], "", None
    closing = {"'": "'", '"': '"', "[": "]"}
    for char in sql:
        if quote:
            if char == closing[quote]:
                quote = None
        elif char in closing:
            quote = char
        elif char == ";":
            parts.append(current)
            current = ""
            continue
        current += char
    return parts + [current]


def prelogin_option(payload, wanted):
    """The data of one PRELOGIN option, or None."""
    at = 0
    while at < len(payload) and payload[at] != 0xFF:
        token, offset, length = struct.unpack_from(">BHH", payload, at)
        if token == wanted:
            return payload[offset:offset + length]
        at += 5
    return None


def unquote(name):
    name = name.strip()
    if len(name) >= 2 and (name[0], name[-1]) in (("[", "]"), ('"', '"')):
        return name[1:-1]
    return name


def main():
    with open(sys.argv[1], encoding="utf-8") as file:
        fixture = json.load(file)
    if fixture.get("encryption", "off") != "off" and "certificate" not in fixture:
        # A certificate of its own for `certificate_name`, beside the fixture.
        fixture["certificate"], fixture["key"] = tds_tls.make_certificate(
            os.path.dirname(os.path.abspath(sys.argv[1])), fixture.get("certificate_name", "localhost"))
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)  # a server's backlog: sixteen jobs connect at once
    print("port", listener.getsockname()[1], flush=True)
    if "browser" in fixture:
        browser = fixture["browser"]
        instances = {name: port or listener.getsockname()[1] for name, port in browser.get("instances", {}).items()}
        print("browser", tds_browser.serve(instances, browser.get("silent", False), log), flush=True)

    def serve():
        while True:
            client, _ = listener.accept()
            threading.Thread(target=Session(client, fixture).run, daemon=True).start()

    threading.Thread(target=serve, daemon=True).start()
    sys.stdin.read()  # the test ends the responder by closing this


if __name__ == "__main__":
    main()
