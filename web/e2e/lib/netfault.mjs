// Network faults for the recovery tests and benchmarks, made with nftables in the test's own network
// namespace: a TCP port frozen both ways (a half-open connection: packets dropped, nothing closed) and UDP
// with the TURN server blocked. Every fault is a table of its own, removed by its release (and by
// releaseAllFaults). Only inside a network namespace that is not the machine's own: the rules would
// otherwise change the machine's firewall; the same holds for taking the namespace's network links down
// (the web engines then call themselves offline while loopback, and the local stack, still work).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';

const TABLE_PREFIX = 'orvik_fault_';
let seq = 0;

function nft(script) {
  execFileSync('nft', ['-f', '-'], { input: script, stdio: ['pipe', 'ignore', 'pipe'] });
}

function which(bin) {
  return (process.env.PATH ?? '/usr/sbin:/usr/bin').split(':').some((d) => fs.existsSync(`${d}/${bin}`));
}

/** True when this process is in a network namespace of its own (a named one, or another than init's). */
function ownNetworkNamespace() {
  try {
    return fs.readlinkSync('/proc/self/ns/net') !== fs.readlinkSync('/proc/1/ns/net');
  } catch {
    // init's namespace cannot be read from here: a named namespace (ip netns) is one of its own
    try {
      return execFileSync('ip', ['netns', 'identify', String(process.pid)], { encoding: 'utf8' }).trim() !== '';
    } catch {
      return false;
    }
  }
}

/** Null when faults can be made here, else why not (for a test's skip). */
export function netFaultSkipReason() {
  if (process.getuid?.() !== 0) return 'network faults need root (nftables)';
  if (!which('nft')) return 'network faults need nftables (scripts/deps/apt/telephony.txt)';
  if (!ownNetworkNamespace()) return "network faults run only in a network namespace of their own, never on the machine's";
  return null;
}

// Dropped on the way in, so neither end learns of it: a sender's own output is never refused.
function table(rules) {
  const name = `${TABLE_PREFIX}${process.pid}_${++seq}`;
  nft(
    `table inet ${name} {\n  chain in {\n    type filter hook input priority -10; policy accept;\n${rules.map((r) => `    ${r}`).join('\n')}\n  }\n}\n`,
  );
  let released = false;
  return {
    name,
    release() {
      if (released) return;
      released = true;
      nft(`delete table inet ${name}\n`);
    },
  };
}

/**
 * Freezes every TCP connection to or from the port on this namespace's loopback, new ones included: the
 * sockets stay open on both ends, nothing passes either way until `release()`, and then the kernel's
 * retransmissions deliver what waited (as a frozen network path does).
 */
export function freezeTcpPort(port) {
  return table([`tcp dport ${port} drop`, `tcp sport ${port} drop`]);
}

/** Blocks all UDP (media, STUN, TURN over UDP) and TURN over TCP, except the SIP edge's call reports. */
export function blockUdpAndTurn({ turnPort = 3478, keepUdpPorts = [5095] } = {}) {
  const keep = keepUdpPorts.length ? `{ ${keepUdpPorts.join(', ')} }` : null;
  return table([
    ...(keep ? [`udp dport ${keep} accept`, `udp sport ${keep} accept`] : []),
    'meta l4proto udp drop',
    `tcp dport ${turnPort} drop`,
    `tcp sport ${turnPort} drop`,
  ]);
}

/**
 * Cuts one connection's media paths: every packet to or from these ports (its candidates' own and the relay's
 * on the TURN server), UDP and TCP, while the other connections of the machine carry on.
 */
export function blockPorts(ports) {
  const set = `{ ${[...new Set(ports)].join(', ')} }`;
  return table([`udp dport ${set} drop`, `udp sport ${set} drop`, `tcp dport ${set} drop`, `tcp sport ${set} drop`]);
}

/** Removes every fault table this process made (for after() hooks and benchmark traps). */
export function releaseAllFaults() {
  let listing = '';
  try {
    listing = execFileSync('nft', ['list', 'tables'], { encoding: 'utf8' });
  } catch {
    return;
  }
  for (const m of listing.matchAll(new RegExp(`table inet (${TABLE_PREFIX}${process.pid}_\\d+)`, 'g'))) {
    try {
      nft(`delete table inet ${m[1]}\n`);
    } catch {
      // already gone
    }
  }
}

const ip = (...args) => execFileSync('ip', args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });

/**
 * Takes every network link of the namespace but loopback down; `restore()` brings them up again with the
 * routes they had. The web view reports "offline" meanwhile; the stack on loopback stays reachable.
 */
export function takeNetworkDown() {
  const links = JSON.parse(ip('-j', 'link', 'show', 'up')).filter((l) => !(l.flags ?? []).includes('LOOPBACK'));
  const routes = JSON.parse(ip('-j', 'route', 'show')).filter((r) => r.protocol !== 'kernel');
  for (const l of links) ip('link', 'set', l.ifname, 'down');
  let restored = false;
  return {
    links: links.map((l) => l.ifname),
    restore() {
      if (restored) return;
      restored = true;
      for (const l of links) ip('link', 'set', l.ifname, 'up');
      for (const r of routes) {
        ip('route', 'replace', r.dst, ...(r.gateway ? ['via', r.gateway] : []), ...(r.dev ? ['dev', r.dev] : []));
      }
    },
  };
}
