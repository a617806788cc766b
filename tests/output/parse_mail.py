#!/usr/bin/env python3
"""Reads a composed message back with Python's email package and prints what it holds as JSON:
the decoded subject and addresses, the text, and each attachment's name, type, size and SHA-256,
plus any defect the parser found."""

import email
import email.policy
import hashlib
import json
import sys


def main():
    with open(sys.argv[1], "rb") as f:
        raw = f.read()
    message = email.message_from_bytes(raw, policy=email.policy.default)
    defects = [type(d).__name__ for d in message.defects]
    attachments = []
    text = None
    for part in message.walk():
        defects += [type(d).__name__ for d in part.defects]
        if part.is_multipart():
            continue
        if part.get_content_disposition() == "attachment":
            data = part.get_payload(decode=True)
            attachments.append({
                "filename": part.get_filename(),
                "type": part.get_content_type(),
                "transfer": part.get("Content-Transfer-Encoding", ""),
                "size": len(data),
                "sha256": hashlib.sha256(data).hexdigest(),
            })
        elif part.get_content_type() == "text/plain" and text is None:
            text = part.get_content()
            text_transfer = part.get("Content-Transfer-Encoding", "")
    out = {
        "subject": str(message.get("Subject", "")),
        "to": [a.addr_spec for a in message.get("To").addresses] if message.get("To") else [],
        "cc": [a.addr_spec for a in message.get("Cc").addresses] if message.get("Cc") else [],
        "bcc": [a.addr_spec for a in message.get("Bcc").addresses] if message.get("Bcc") else [],
        "date": str(message.get("Date", "")),
        "type": message.get_content_type(),
        "text": text,
        "textTransfer": text_transfer if text is not None else "",
        "attachments": attachments,
        "defects": defects,
        "longestLine": max((len(line) for line in raw.splitlines()), default=0),
    }
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
