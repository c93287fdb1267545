#!/usr/bin/env bash
# make_private_ca.sh FOLDER: an organisation's own certificate authority (ca.pem, ca.key), and a certificate
# from it for a site at 127.0.0.1 (site.pem, site.key), valid for two days, as an operator would make them.
set -euo pipefail
cd "$1"
key=(-newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes)
openssl req -x509 "${key[@]}" -keyout ca.key -out ca.pem -days 2 -subj "/O=Organisation/CN=Organisation CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req "${key[@]}" -keyout site.key -out site.csr -subj "/CN=127.0.0.1" 2>/dev/null
printf '%s\n' "subjectAltName=IP:127.0.0.1" "basicConstraints=critical,CA:FALSE" "keyUsage=digitalSignature" \
  "extendedKeyUsage=serverAuth" "subjectKeyIdentifier=hash" "authorityKeyIdentifier=keyid" >site.ext
openssl x509 -req -in site.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile site.ext \
  -out site.pem 2>/dev/null
rm site.csr site.ext ca.srl
