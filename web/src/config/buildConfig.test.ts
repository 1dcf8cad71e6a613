import { buildConfig, parseBuildConfig } from './buildConfig';

describe('buildConfig', () => {
  it('carries the deployment file of the checkout', () => {
    const file = require('../../../config/build.json');
    expect(buildConfig.apiOrigin).toBe(file.apiOrigin);
    expect(buildConfig.errorTracking.dsn).toBe(file.errorTracking.dsn);
    expect(buildConfig.version).toBe(file.version);
  });

  it('tolerates a file with missing or mistyped fields', () => {
    const c = parseBuildConfig({ apiOrigin: 'https://a.test', errorTracking: { dsn: 5 }, objectStorage: 'x' });
    expect(c).toMatchObject({
      version: '0.0.0',
      socketOrigin: 'https://a.test',
      errorTracking: { dsn: '', ingestPort: null },
      objectStorage: { domain: '', port: null },
    });
  });
});
