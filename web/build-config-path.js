// Build-time helpers shared by metro.config.js and jest.config.js: where the deployment file is
// (config/build.json of the checkout, or ORVIK_BUILD_CONFIG for a release build), and the hosted
// copy's header rules generated from it.
const fs = require('fs');
const path = require('path');

const BUILD_CONFIG_MODULE = 'orvik-build-config';

function buildConfigPath() {
  const override = process.env.ORVIK_BUILD_CONFIG;
  return override ? path.resolve(override) : path.resolve(__dirname, '..', 'config', 'build.json');
}

function readBuildConfig() {
  return JSON.parse(fs.readFileSync(buildConfigPath(), 'utf8'));
}

function withPorts(scheme, host, ports) {
  const list = (ports || []).filter((p) => Number.isInteger(p) && p > 0 && p !== 443);
  if (list.length === 0) return [`${scheme}://${host}`];
  return list.map((p) => `${scheme}://${host}:${p}`);
}

/** The page policy of the hosted copy (no IPC sources; adds manifest-src and frame-ancestors). */
function hostedCsp(cfg) {
  const et = cfg.errorTracking || {};
  const os = cfg.objectStorage || {};
  const connect = ["'self'"];
  if (cfg.serviceDomain) {
    connect.push(...withPorts('https', `*.${cfg.serviceDomain}`, cfg.servicePorts));
    connect.push(...withPorts('wss', `*.${cfg.serviceDomain}`, cfg.servicePorts));
  }
  if (et.ingestDomain) connect.push(...withPorts('https', `*.${et.ingestDomain}`, [et.ingestPort]));
  if (os.domain) connect.push(...withPorts('https', `*.${os.domain}`, [os.port]));
  return [
    "default-src 'self'",
    "script-src 'self'",
    "style-src 'self' 'unsafe-inline'",
    "img-src 'self' data: blob: https:",
    "media-src 'self' data: blob: https:",
    "font-src 'self' data:",
    `connect-src ${connect.join(' ')}`,
    "worker-src 'self' blob:",
    "manifest-src 'self'",
    "frame-src 'self' blob:",
    "object-src 'none'",
    "base-uri 'self'",
    "form-action 'self'",
    "frame-ancestors 'none'",
  ].join('; ');
}

function headersFileText(cfg) {
  return [
    '# Response headers for the hosted copy of the front end (generated from the build configuration).',
    '# default-src/script-src: only our own files; the bundles are external scripts, none inline.',
    '# style-src keeps unsafe-inline for the style elements React Native for Web inserts.',
    '# connect-src: the REST/socket hosts (https + wss), the error-tracking ingest and object storage.',
    '# manifest-src and frame-ancestors apply to the hosted copy only.',
    '/*',
    `  Content-Security-Policy: ${hostedCsp(cfg)}`,
    '',
  ].join('\n');
}

function hostOf(origin) {
  try {
    return new URL(origin).hostname;
  } catch {
    return '';
  }
}

function swRegisterText(cfg) {
  const template = fs.readFileSync(path.join(__dirname, 'public-templates', 'sw-register.js'), 'utf8');
  return template.replace('__HOSTED_HOST__', JSON.stringify(hostOf(cfg.webAppOrigin)));
}

function writeIfChanged(file, text) {
  let current = null;
  try {
    current = fs.readFileSync(file, 'utf8');
  } catch {
    // not generated yet
  }
  if (current !== text) fs.writeFileSync(file, text);
}

// The fax viewer's document worker and its JPEG 2000 fallback are served as own files under
// /pdfjs-<version>/. The legacy build is the one the shell's web engine (Chromium 102) can run.
const PDFJS_FILES = [
  ['legacy/build/pdf.worker.min.mjs', 'pdf.worker.min.js'],
  ['wasm/openjpeg_nowasm_fallback.js', 'openjpeg_nowasm_fallback.js'],
];

function copyIfChanged(from, to) {
  const bytes = fs.readFileSync(from);
  let current = null;
  try {
    current = fs.readFileSync(to);
  } catch {
    // not copied yet
  }
  if (!current || !current.equals(bytes)) fs.writeFileSync(to, bytes);
}

function writePdfjsFiles() {
  const root = path.dirname(require.resolve('pdfjs-dist/package.json'));
  const { version } = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));
  const dir = path.join(__dirname, 'public', `pdfjs-${version}`);
  fs.mkdirSync(dir, { recursive: true });
  for (const [from, to] of PDFJS_FILES) copyIfChanged(path.join(root, from), path.join(dir, to));
}

/** Writes the deployment-dependent browser-only files into public/ before the export copies them. */
function writePublicFiles() {
  const cfg = readBuildConfig();
  writeIfChanged(path.join(__dirname, 'public', '_headers'), headersFileText(cfg));
  writeIfChanged(path.join(__dirname, 'public', 'sw-register.js'), swRegisterText(cfg));
  writePdfjsFiles();
}

module.exports = { buildConfigPath, readBuildConfig, hostedCsp, headersFileText, swRegisterText, writePublicFiles, BUILD_CONFIG_MODULE };
