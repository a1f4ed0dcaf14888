#!/usr/bin/env python3
"""Writes the fuzzers' seed corpora into fuzz/corpus/<target>/; run again after changing a seed."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def frame(cls, msg_id, payload, length=None):
    length = len(payload) if length is None else length
    body = bytes([cls, msg_id]) + struct.pack('<H', length) + payload
    a = b = 0
    for c in body:
        a = (a + c) & 0xFF
        b = (b + a) & 0xFF
    return b'\xb5\x62' + body + bytes([a, b])


def nav_pvt(year=2024, valid=0x37, lat=514778161, lon=-14670, hmsl=45678):
    p = bytearray(92)
    struct.pack_into('<HBBBBBB', p, 4, year, 3, 7, 9, 5, 2, valid)
    struct.pack_into('<i', p, 16, -1200)
    struct.pack_into('<iiii', p, 24, lon, lat, 91378, hmsl)
    return bytes(p)


def nav_clock(drift=-37):
    p = bytearray(20)
    struct.pack_into('<i', p, 8, drift)
    return bytes(p)


def nav_sat(count):
    p = bytearray(8 + 12 * count)
    p[4] = 1
    p[5] = count
    for n in range(count):
        base = 8 + 12 * n
        p[base] = n % 7
        p[base + 1] = n + 1
        p[base + 2] = 20 + (n * 7) % 30        # cno
        p[base + 3] = ((n * 13) % 90 - 5) & 0xFF  # elevation, some below the horizon
        struct.pack_into('<h', p, base + 4, (n * 37) % 360)
        p[base + 8] = 0x08 if n % 4 else 0x00  # svUsed
    return bytes(p)


def stream():
    nmea = b'$GNRMC,090502.00,A,5128.66897,N,00000.08802,W,0.01,,070324,,,A*6B\r\n'
    out = bytearray()
    out += frame(0x01, 0x07, nav_pvt())
    out += frame(0x01, 0x22, nav_clock())
    out += frame(0x01, 0x35, nav_sat(24))
    out += frame(0x05, 0x01, b'\x06\x01')
    out += nmea + b'\xff' * 9
    bad = bytearray(frame(0x01, 0x07, nav_pvt()))
    bad[40] ^= 0x20
    out += bad
    out += frame(0x01, 0x07, nav_pvt(valid=0x03))
    return bytes(out)


def write(target, name, data):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def ubx():
    report_pieces = bytes([61 << 1])  # raw stream, the baseline fed 62 bytes at a time
    write('ubx_stream_fuzzer', 'mixed-stream', report_pieces + stream())
    write('ubx_stream_fuzzer', 'nav-sat-40', bytes([0]) + frame(0x01, 0x35, nav_sat(40)))
    write('ubx_stream_fuzzer', 'short-nav-messages',
          bytes([2]) + frame(0x01, 0x07, nav_pvt()[:39]) + frame(0x01, 0x22, b'\x00' * 11)
          + frame(0x01, 0x35, b'\x00\x00\x00\x00\x00\x05\x00'))
    write('ubx_stream_fuzzer', 'refused-headers',
          bytes([4]) + b'\xb5\xb5\x62' + frame(0x01, 0x22, nav_clock())[2:]
          + b'\xb5\x62\xff\x01' + b'\xb5\x62\x01\xff' + b'\xb5\x62\x01\x07\x00\x80'
          + frame(0x0a, 0x04, b''))
    write('ubx_stream_fuzzer', 'huge-length', bytes([6]) + frame(0x01, 0x35, nav_sat(3), 0x7FFF))
    # Structured: NAV-SAT record (kind 0x09), a damaged NAV-PVT (0x21), garbage, a class/id frame.
    sat = nav_sat(20)
    write('ubx_stream_fuzzer', 'structured',
          bytes([1]) + bytes([0x09]) + struct.pack('<H', len(sat)) + sat
          + bytes([0x21]) + struct.pack('<H', 92) + nav_pvt() + bytes([7, 1])
          + bytes([0x00, 5]) + b'\xb5\x62\x01\x07\x5c' + bytes([0x02, 0x0a, 0x04, 0, 0]))


def config_report(release, length, fmt, body):
    report = bytearray(max(length, 26))
    report[1] = fmt
    report[2:2 + len(body)] = body
    return struct.pack('<HB', release, length) + bytes(report[:length])


def config():
    pairs = struct.pack('<Ii', 0, 10000000) + struct.pack('<Ii', 0x80000000, 25000000)
    fmt1 = bytes([0xA0]) + pairs + bytes([1, 1, 0, 0x47, 2, 14, 1])
    for release in (0x0100, 0x0103, 0x0107, 0x0108, 0x0110, 0x0200):
        write('config_report_fuzzer', 'format1-%04x' % release, config_report(release, 65, 1, fmt1))
    write('config_report_fuzzer', 'format0', config_report(0x0102, 65, 0, b'\x10\x80\x96\x98\x00'))
    write('config_report_fuzzer', 'short', config_report(0x0108, 13, 1, fmt1))
    write('config_report_fuzzer', 'long', config_report(0x0108, 200, 1, fmt1))
    write('config_report_fuzzer', 'empty', struct.pack('<HB', 0x0108, 0))


def descriptors():
    family = bytes([0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00,
                    0x75, 0x08, 0x95, 0x40, 0x09, 0x02, 0x81, 0x02, 0x95, 0x40, 0x09, 0x03,
                    0xB1, 0x02, 0xC0])
    keyboard = bytes([0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,
                      0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01,
                      0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01, 0x05, 0x08, 0x19, 0x01,
                      0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
                      0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65,
                      0x81, 0x00, 0xC0])
    report_ids = bytes([0x06, 0x00, 0xFF, 0x0B, 0x01, 0x00, 0x00, 0xFF, 0xA1, 0x01,
                        0x85, 0x01, 0x75, 0x08, 0x95, 0x3F, 0x81, 0x02,
                        0x85, 0x02, 0xA4, 0x95, 0x07, 0xB1, 0x02, 0xB4, 0x91, 0x02,
                        0xA1, 0x02, 0xFE, 0x02, 0x10, 0xAA, 0xBB, 0xC0, 0xC0])
    write('report_descriptor_fuzzer', 'family', family)
    write('report_descriptor_fuzzer', 'keyboard', keyboard)
    write('report_descriptor_fuzzer', 'report-ids-push-pop-long-item', report_ids)
    write('report_descriptor_fuzzer', 'cut-item', family[:-3] + bytes([0x27, 0xFF]))


def layouts():
    chunk = bytes([0x05, 62]) + stream()[:62]
    # Sizes come from the end of the input, chunks from its front (FuzzedDataProvider).
    write('input_report_layout_fuzzer', 'three-reports-65', chunk * 3 + bytes([64, 0, 0x32, 0xC3, 0, 62, 0, 65, 0]))
    write('input_report_layout_fuzzer', 'odd-lengths', chunk * 2 + bytes([13, 3, 200, 1, 0, 0xC8, 0, 3]))
    write('input_report_layout_fuzzer', 'no-ids-zero-length', chunk + bytes([0, 0, 0, 0, 0]))


def receiver_reads():
    data = stream()
    reports = b''.join(bytes([0, 0x05, 62]) + data[i:i + 62].ljust(62, b'\xff')
                       for i in range(0, 62 * 4, 62))
    # Sizes come from the end (report length, then the read size, high byte first), reads from
    # the front.
    write('receiver_stream_fuzzer', 'four-reports-65', reports + bytes([len(reports) & 0xFF, len(reports) >> 8, 65]))
    idle = bytes([0, 0x04, 0]) + b'\xff' * 62
    write('receiver_stream_fuzzer', 'idle-and-partial', idle + reports[:100] + bytes([165, 0, 65]))


def frequencies():
    texts = [
        (0, '10000000'), (0, '1000000000'), (0, ' +10.5 '), (1, '1,600,000,000'),
        (2, '1.600.000.000,5'), (2, '25000000,123456789'), (0, '1e7'), (0, '16E8'),
        (0, '0.9'), (0, '0.89999999999999999999'), (0, '1600000000.99999999999'),
        (0, '1600000001'), (3, '10\u202f000\u202f000,25'), (4, "1\u2019000\u2019000.5"),
        (5, '1,60,00,000.75'), (6, '\u0661\u0660\u0660\u0660\u0660\u0660\u0660\u0660'),
        (7, '\u06f2\u06f5\u06f0\u06f0\u06f0\u06f0\u06f0\u06f0'), (8, '\u221210'),
        (0, '10000000.5000000000000000000000000000001'), (0, '1e-400'), (0, '99999e-4'),
        (0, '10000000.'), (0, '.5e1'), (2, '10000000.5'), (0, '1e9999999999999999'),
    ]
    for n, (locale, text) in enumerate(texts):
        write('frequency_text_fuzzer', 'text-%02d' % n, bytes([locale]) + text.encode('utf-8'))
    write('frequency_text_fuzzer', 'utf16', bytes([0x80]) + '12345678,5'.encode('utf-16-le'))


def nav_epochs():
    def record(kind, status, payload):
        return bytes([kind, status]) + struct.pack('<H', len(payload)) + payload

    def itow(payload, ms):
        return struct.pack('<I', ms) + payload[4:]

    epoch = b''.join(record(k, 0x05, itow(p, 1000)) for k, p in
                     ((0, nav_pvt()), (1, nav_clock()), (2, nav_sat(24))))
    write('nav_epoch_fuzzer', 'pvt-first', epoch + epoch.replace(struct.pack('<I', 1000), struct.pack('<I', 2000)))
    sat_first = b''.join(record(k, 0x04, itow(p, 3000)) for k, p in
                         ((2, nav_sat(40)), (1, nav_clock()), (0, nav_pvt(valid=0x03))))
    write('nav_epoch_fuzzer', 'sat-first', sat_first)
    pvt_only = b''.join(record(0, 0x01, itow(nav_pvt(year=2026), 1000 * n)) for n in range(4))
    write('nav_epoch_fuzzer', 'pvt-only', pvt_only + record(0x80, 0, b'\x06\x01'))


def recordings():
    # Byte 0: bit 0 a report log, bit 1 looping; byte 1 the speed.
    def itow(payload, ms):
        return struct.pack('<I', ms) + payload[4:]

    stream = b''.join(frame(0x01, 0x07, itow(nav_pvt(), 1000 * n)) +
                      frame(0x01, 0x35, itow(nav_sat(8), 1000 * n)) +
                      b'$GPTXT,01,01,02,ANTSTATUS=OK*3B\r\n' for n in range(3))
    write('receiver_recording_fuzzer', 'ubx-stream', bytes([0, 3]) + b'# a comment\n' + stream)
    write('receiver_recording_fuzzer', 'ubx-looping', bytes([2, 0]) + stream)
    nmea = b'$GPGGA,120000.00,,,,,0,00,,,M,,M,,*67\r\n$GPGGA,120001.00,,,,,0,00,,,M,,M,,*66\r\n'
    write('receiver_recording_fuzzer', 'nmea', bytes([0, 1]) + nmea)
    log = b''.join(b'%d 000503%s\n' % (n * 8, stream[n * 62:(n + 1) * 62].hex().encode())
                   for n in range(4))
    write('receiver_recording_fuzzer', 'report-log', bytes([1, 5]) + log)


def settings_files():
    profile = (b'{"model":"QTX-7308","single_output":false,"out1":"0.899999999906868",'
               b'"out1_exact":"0.8999999999068677425384521484375","out2":"25000000",'
               b'"out2_exact":"25000000","outputs":true,"fll":false,"pps":true,"nmea":false,'
               b'"out1_low_power":false,"out2_low_power":true,"gnss":["gps","galileo"],'
               b'"gnss_mask":5,"dynmodel":"airborne","dynmodel_code":8,"antenna_current":null}')
    write('settings_file_fuzzer', 'profile', b'\x00' + profile)
    state = (b'{"format":1,"devices":{"QTX8A10473":{"plugged":true,"out1":[3865470566,0],'
             b'"out2":[0,25000000],"outputs":true,"pps":false,"nmea":true,"fll":true,'
             b'"out1_low_power":false,"out2_low_power":false,"gnss_mask":71,"dynmodel_code":2,'
             b'"antenna_current":14,"faults":{"reads_back_other":false,"receiver_silent":true,'
             b'"no_fix":false,"antenna_shorted":false,"unplug_after_reports":3}}}}')
    write('settings_file_fuzzer', 'state', b'\x01' + state)


if __name__ == '__main__':
    ubx()
    config()
    descriptors()
    layouts()
    receiver_reads()
    frequencies()
    nav_epochs()
    recordings()
    settings_files()
