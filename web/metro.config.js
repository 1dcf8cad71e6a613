// Metro: the deployment values are bundled from config/build.json (or ORVIK_BUILD_CONFIG)
// through the virtual module "orvik-build-config"; the program reads nothing at run time.
const path = require('path');
const { getDefaultConfig } = require('expo/metro-config');
const { buildConfigPath, writePublicFiles, BUILD_CONFIG_MODULE } = require('./build-config-path');

const config = getDefaultConfig(__dirname);
const configFile = buildConfigPath();
writePublicFiles();

config.watchFolders = [...(config.watchFolders || []), path.dirname(configFile)];

const upstreamResolve = config.resolver.resolveRequest;
config.resolver.resolveRequest = (context, moduleName, platform) => {
  if (moduleName === BUILD_CONFIG_MODULE) {
    return { type: 'sourceFile', filePath: configFile };
  }
  return (upstreamResolve || context.resolveRequest)(context, moduleName, platform);
};

module.exports = config;
