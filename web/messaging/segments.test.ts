import { countSegments } from './segments';

const plain = (n: number) => 'a'.repeat(n);
const cyr = (n: number) => 'Ж'.repeat(n);

describe('countSegments', () => {
  it.each([
    ['empty text', '', { segments: 1, remaining: 160, encoding: 'GSM-7' }],
    ['160 basic characters', plain(160), { segments: 1, remaining: 0, encoding: 'GSM-7' }],
    ['161 basic characters', plain(161), { segments: 2, remaining: 145, encoding: 'GSM-7' }],
    ['306 basic characters fill two parts', plain(306), { segments: 2, remaining: 0, encoding: 'GSM-7' }],
    ['307 need a third', plain(307), { segments: 3, remaining: 152, encoding: 'GSM-7' }],
    ['basic accents and Greek stay GSM', 'Ça va? Ñoño £5 ΔΩ §¿', { segments: 1, remaining: 160 - 20, encoding: 'GSM-7' }],
    ['an extension character counts two', plain(158) + '€', { segments: 1, remaining: 0, encoding: 'GSM-7' }],
    ['an extension character tips 159 into two segments', plain(159) + '€', { segments: 2, remaining: 306 - 161, encoding: 'GSM-7' }],
    ['161 plus a euro', plain(161) + '€', { segments: 2, remaining: 306 - 163, encoding: 'GSM-7' }],
    ['every extension character', '^{}\\[~]|€', { segments: 1, remaining: 160 - 18, encoding: 'GSM-7' }],
    ['Á is in neither table', 'Á', { segments: 1, remaining: 69, encoding: 'Unicode' }],
    ['70 Cyrillic characters', cyr(70), { segments: 1, remaining: 0, encoding: 'Unicode' }],
    ['71 Cyrillic characters', cyr(71), { segments: 2, remaining: 63, encoding: 'Unicode' }],
    ['one emoji is two code units', '😀', { segments: 1, remaining: 68, encoding: 'Unicode' }],
    ['a single emoji turns a long plain text into UCS-2', plain(100) + '😀', { segments: 2, remaining: 134 - 102, encoding: 'Unicode' }],
  ])('%s', (_name, text, expected) => {
    const info = countSegments(text);
    expect({ segments: info.segments, remaining: info.remaining, encoding: info.encoding }).toEqual(expected);
    expect(info.chars).toBe(text.length);
  });
});
