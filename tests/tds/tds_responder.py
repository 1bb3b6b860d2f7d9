#!/usr/bin/python3
"""A small TDS 7.1-7.4 responder that stands in for MS SQL Server in tests.

Usage: tds_responder.py FIXTURE.json

It listens on a free port of 127.0.0.1, writes "port N" on standard output and
serves until its standard input closes. Written from the public MS-TDS
documentation, with just what an ODBC client (FreeTDS) needs: PRELOGIN without
encryption, LOGIN7 with a password check, SQL batches, the RPC calls of
prepared statements (sp_prepexec, sp_execute, sp_unprepare) and of sp_pkeys,
and attention. Every statement it does not know gets a server ERROR token, so
no test can pass on a silent reply. Each statement is logged on standard error.

The fixture (JSON):
  user, password       the one login it accepts
  tds_version          highest version it speaks: "7.1", "7.2", "7.3" or "7.4"
  stall                "prelogin" or "login": read that packet, never answer
  databases            {name: {table: TABLE}}; names are matched ignoring case
TABLE:
  columns              [[name, "int"] | [name, TYPE, size] | [name, TYPE, size, OPTIONS]]; TYPE is
                       varchar, nvarchar, varchar(max), nvarchar(max), char, nchar, text, ntext,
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
import re
import socket
import struct
import sys
import threading

# Packet types (MS-TDS 2.2.3.1.1).
SQL_BATCH, RPC, REPLY, ATTENTION, LOGIN7, PRELOGIN = 0x01, 0x03, 0x04, 0x06, 0x10, 0x12
EOM = 0x01
PACKET_SIZE = 4096

# Versions as LOGINACK sends them (MS-TDS 2.2.7.14).
VERSIONS = {"7.1": 0x71000001, "7.2": 0x72090002, "7.3": 0x730B0003, "7.4": 0x74000004}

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

    KINDS = ("int", "varchar", "nvarchar", "char", "nchar", "varchar(max)", "nvarchar(max)", "text", "ntext",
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
        self.version = VERSIONS["7.4"]
        self.database = "master"
        self.prepared = {}  # handle -> statement text

    # --- packets ------------------------------------------------------------

    def read_exact(self, count):
        data = b""
        while len(data) < count:
            piece = self.sock.recv(count - len(data))
            if not piece:
                raise HangUp()
            data += piece
        return data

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
            self.sock.sendall(header + piece)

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
            self.prelogin()
            if not self.login():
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
        if self.fixture.get("stall") == where:
            log("stalling at", where)
            while self.sock.recv(4096):
                pass
            raise HangUp()

    def prelogin(self):
        kind, _ = self.read_message()
        if kind != PRELOGIN:
            self.send(self.error(50000, "tds_responder: PRELOGIN expected") + self.done(status=0x02))
            raise HangUp()
        self.stall("prelogin")
        # VERSION, ENCRYPTION (not supported), INSTOPT, MARS off; then the terminator.
        options = [(0x00, bytes([15, 0, 0x07, 0xD0, 0, 0])), (0x01, b"\x02"), (0x02, b"\x00"), (0x04, b"\x00")]
        offset, head, data = 5 * len(options) + 1, b"", b""
        for token, value in options:
            head += struct.pack(">BHH", token, offset + len(data), len(value))
            data += value
        self.send(head + b"\xFF" + data)

    def login(self):
        kind, packet = self.read_message()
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
        log("login user=%r database=%r client version 0x%08x, answering 0x%08x"
            % (user, database, client_version, self.version))
        if self.version < VERSIONS["7.1"]:
            self.send(self.error(50000, "tds_responder: TDS 7.1 or later is needed", severity=20)
                      + self.done(status=0x02))
            return False
        if user != self.fixture["user"] or password != self.fixture["password"]:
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
        self.send(reply + self.done(command=0))
        return True

    def find_database(self, name):
        for known in self.fixture["databases"]:
            if known.lower() == name.lower():
                return known
        return None

    def find_table(self, name):
        tables = self.fixture["databases"].get(self.database, {})
        for known, table in tables.items():
            if known.lower() == name.lower():
                return table
        return None

    def skip_headers(self, payload):
        # From TDS 7.2 a request starts with ALL_HEADERS, its length first.
        return payload[struct.unpack_from("<I", payload)[0]:] if self.at_least("7.2") else payload

    def batch(self, payload):
        sql = self.skip_headers(payload).decode("utf-16-le")
        log("batch", repr(sql))
        self.send(self.statement(sql))

    def statement(self, sql, token=DONE):
        """The whole reply to one statement, ended by a DONE or DONEINPROC `token`."""
        sql = sql.strip().rstrip(";").strip()
        failed = self.done(status=0x02, token=token)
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
        match = re.fullmatch(r"(?is)select\s+(.+?)\s+from\s+(\S+?)(\s+where\s+1\s*=\s*0)?", sql)
        if match:
            return self.select(match.group(1), unquote(match.group(2).split(".")[-1]), bool(match.group(3)), token)
        return self.error(50000, "tds_responder: statement not understood: " + sql) + failed

    def select(self, column_list, table_name, metadata_only, token):
        failed = self.done(status=0x02, token=token)
        table = self.find_table(table_name)
        if table is None:
            return self.error(208, "Invalid object name '%s'." % table_name) + failed
        columns = [Column(definition) for definition in table["columns"]]
        if column_list.strip() == "*":
            chosen = list(range(len(columns)))
        elif column_list.strip() == "1":
            chosen = [None]
        else:
            chosen = []
            for name in (unquote(part.strip()) for part in column_list.split(",")):
                found = [at for at, column in enumerate(columns) if column.name.lower() == name.lower()]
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
        """sp_pkeys' result set, from the table's key."""
        table_name = params.get("@table_name") or ""
        table = self.find_table(table_name)
        columns = [Column([name, "nvarchar", 128]) for name in ("TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME",
                                                                   "COLUMN_NAME")]
        columns += [Column(["KEY_SEQ", "int"]), Column(["PK_NAME", "nvarchar", 128])]
        keys = table.get("key", []) if table else []
        rows = [[self.database, "dbo", table_name, key, seq + 1, "PK_" + table_name] for seq, key in enumerate(keys)]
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


def unquote(name):
    name = name.strip()
    if len(name) >= 2 and (name[0], name[-1]) in (("[", "]"), ('"', '"')):
        return name[1:-1]
    return name


def main():
    with open(sys.argv[1], encoding="utf-8") as file:
        fixture = json.load(file)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print("port", listener.getsockname()[1], flush=True)

    def serve():
        while True:
            client, _ = listener.accept()
            threading.Thread(target=Session(client, fixture).run, daemon=True).start()

    threading.Thread(target=serve, daemon=True).start()
    sys.stdin.read()  # the test ends the responder by closing this


if __name__ == "__main__":
    main()
