import { attachmentFileName, attachmentKind, isAcceptedImage, isWebAddress, partitionMmsAssets } from './attachments';

describe('attachment kinds', () => {
  it.each([
    ['https://m.test/a/PHOTO.PNG?sig=1', 'image'],
    ['https://m.test/a/b.heic', 'image'],
    ['https://m.test/clip.MOV', 'video'],
    ['https://m.test/v.webm?x=.png', 'video'],
    ['https://m.test/voice.amr', 'audio'],
    ['https://m.test/docs/report.pdf', 'file'],
    ['https://m.test/plain', 'file'],
  ])('%s is %s', (url, kind) => {
    expect(attachmentKind(url)).toBe(kind);
  });

  it.each([
    ['https://m.test/docs/report.pdf?sig=abc', 'report.pdf'],
    ['https://m.test/docs/my%20file.pdf', 'my file.pdf'],
    ['https://m.test/', 'attachment'],
  ])('file name of %s', (url, name) => {
    expect(attachmentFileName(url)).toBe(name);
  });

  it.each([
    ['https://m.test/a.png', true],
    ['http://m.test/a.png', true],
    ['javascript:alert(1)', false],
    ['data:image/png;base64,AAAA', false],
    ['file:///etc/passwd', false],
    ['//m.test/a.png', false],
    [42, false],
  ])('%s may be opened: %s', (url, ok) => {
    expect(isWebAddress(url)).toBe(ok);
  });
});

describe('MMS limits', () => {
  it('keeps exactly 5 MiB, drops one byte more, accepts unknown sizes', () => {
    const r = partitionMmsAssets([{ fileSize: 5242880 }, { fileSize: 5242881 }, { file: { size: 6e6 } }, {}]);
    expect(r.kept).toEqual([{ fileSize: 5242880 }, {}]);
    expect(r.tooLarge).toBe(2);
  });

  it.each([
    [{ mimeType: 'image/png' }, true],
    [{ file: { type: 'image/jpeg' } }, true],
    [{ mimeType: 'application/pdf' }, false],
    [{ file: { type: 'image/svg+xml' } }, false],
    [{}, true],
  ])('%j is an accepted image: %s', (asset, ok) => {
    expect(isAcceptedImage(asset)).toBe(ok);
  });
});
