// Metro: the deployment values are bundled from config/build.json (or ORVIK_BUILD_CONFIG)
// through the virtual module "orvik-build-config"; the program reads nothing at run time.
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { getDefaultConfig } = require('expo/metro-config');
const { buildConfigPath, writePublicFiles, BUILD_CONFIG_MODULE } = require('./build-config-path');

const config = getDefaultConfig(__dirname);
const configFile = buildConfigPath();
writePublicFiles();

config.watchFolders = [...(config.watchFolders || []), path.dirname(configFile)];

// The gesture handler probes for the animation library inside a try/catch (reanimatedWrapper.js)
// and works without it. No screen uses that library, so the probe finds nothing instead of
// bundling all of it; a screen that imports it later gets the real module.
const OPTIONAL_PROBES = [{ module: 'react-native-reanimated', from: /react-native-gesture-handler[\\/].*reanimatedWrapper\.js$/ }];

// The browser error-tracking SDK's entry imports session replay, canvas replay and the feedback
// widget, none of which the program uses; they are a quarter of the SDK's code, and every module runs at start.
// Imports of them from that entry get inert stand-ins that fail loudly if one is ever asked for.
const OMITTED_SDK_PARTS = ['@sentry-internal/replay', '@sentry-internal/replay-canvas', '@sentry-internal/feedback'];
const OMITTED_SDK_STAND_IN = path.join(__dirname, 'src', 'telemetry', 'omittedSdkParts.ts');
const SDK_ENTRY = /[\\/]node_modules[\\/]@sentry[\\/]browser[\\/]/;

// Metro's transform cache (shared by every checkout on the machine) does not hash the files the
// Babel config requires, so a change to the project's own plugin would reuse stale transforms.
const TRANSFORM_INPUTS = [
  'babel.config.js',
  path.join('tools', 'iconImports.js'),
  path.join('tools', 'pegTables.js'),
  path.join('tools', 'lazyBarrel.js'),
];
const transformInputs = crypto.createHash('sha256');
for (const f of TRANSFORM_INPUTS) transformInputs.update(fs.readFileSync(path.join(__dirname, f)));
config.cacheVersion = `${config.cacheVersion ?? ''}:${transformInputs.digest('hex').slice(0, 16)}`;

// The type scale's faces are WOFF2 subsets (ui/fonts.ts); Metro's default asset list has TTF/OTF only.
if (!config.resolver.assetExts.includes('woff2')) config.resolver.assetExts.push('woff2');

// The error-tracking SDK's core ships an ES-module build and a CommonJS one. Metro picks by how a
// file asks for it, and the few of the SDK's files whose only import became a require took the
// CommonJS copy: a second core of some 150 modules, loaded at start beside the first. Every file gets
// the ES-module build.
const SINGLE_BUILD = ['@sentry/core'];

const upstreamResolve = config.resolver.resolveRequest;
config.resolver.resolveRequest = (context, moduleName, platform) => {
  if (moduleName === BUILD_CONFIG_MODULE) {
    return { type: 'sourceFile', filePath: configFile };
  }
  if (platform === 'web' && OMITTED_SDK_PARTS.includes(moduleName) && SDK_ENTRY.test(context.originModulePath)) {
    return { type: 'sourceFile', filePath: OMITTED_SDK_STAND_IN };
  }
  if (SINGLE_BUILD.includes(moduleName)) {
    return (upstreamResolve || context.resolveRequest)({ ...context, isESMImport: true }, moduleName, platform);
  }
  if (OPTIONAL_PROBES.some((p) => p.module === moduleName && p.from.test(context.originModulePath))) {
    return { type: 'empty' };
  }
  return (upstreamResolve || context.resolveRequest)(context, moduleName, platform);
};

// A module named by a named import runs when that name is first used, not when a module that imports
// it runs. The router loads every layout before anything renders, and each layout's imports (with all
// of theirs) used to run then; now the start runs what the first screen uses. Bare imports
// (`import './x'`) still run in order, and so do default and namespace imports: the transform wraps
// them in an interop helper that this step does not move.
const upstreamTransformOptions = config.transformer.getTransformOptions;
config.transformer.getTransformOptions = async (...args) => {
  const options = upstreamTransformOptions ? await upstreamTransformOptions(...args) : {};
  return { ...options, transform: { ...options.transform, inlineRequires: true } };
};

module.exports = config;
