import { highlightMentions, insertMention, mentionPosition, mentionSuggestions, mentionTrigger, mentionsStillInText } from './mentions';
import type { OrgUser } from './types';

const u = (id: string, firstName: string | null, lastName: string | null, email = `${id}@acme.test`): OrgUser => ({
  id,
  firstName,
  lastName,
  email,
  role: '',
});
const users = [u('jo', 'Jo', 'Smith'), u('ann', 'Ann', null), u('annlee', 'Ann', 'Lee'), u('bob', null, null, 'bob@acme.test')];

describe('mention trigger', () => {
  it.each([
    ['at the start', '@jo', 3, { query: 'jo', start: 0 }],
    ['after a space', 'hi @jo', 6, { query: 'jo', start: 3 }],
    ['a name with a space and dot', 'ping @Jo Sm.', 12, { query: 'Jo Sm.', start: 5 }],
    ['just the at sign', 'hey @', 5, { query: '', start: 4 }],
    ['after a letter (an e-mail address)', 'mail jo@jo', 10, null],
    ['walks off the start without an at sign', 'hello', 5, null],
    ['the query may not cross a line break', '@jo\nsmith', 9, null],
    ['only the part before the caret counts', '@jo smith', 3, { query: 'jo', start: 0 }],
  ])('%s', (_n, text, pos, expected) => {
    expect(mentionTrigger(text, pos)).toEqual(expected);
  });

  // The web delivers the new selection after the text change: the caret the change carries is the
  // one to read, or the query lags one key behind ("@er" would list the matches of "e").
  it.each([
    ['typing at the end: the change carries the caret', 'Ask @er', 7, 6, { query: 'er', start: 4 }],
    ['typing in the middle', 'Ask @er today', 7, 6, { query: 'er', start: 4 }],
    ['no caret with the change: the remembered end inside the text', 'Ask @er today', null, 7, { query: 'er', start: 4 }],
    ['no caret, a remembered end past a shortened text: its end', 'Ask @e', null, 9, { query: 'e', start: 4 }],
    ['no caret, nothing remembered yet: the end', '@jo', null, 0, { query: 'jo', start: 0 }],
    ['a caret past the end of the mention', 'Ask @er, ok', 11, 6, null],
  ])('%s', (_n, text, caret, remembered, expected) => {
    expect(mentionTrigger(text, mentionPosition(text, caret, remembered))).toEqual(expected);
  });

  it('suggests by name or e-mail, at most six', () => {
    expect(mentionSuggestions(users, 'jo').map((x) => x.id)).toEqual(['jo']);
    expect(mentionSuggestions(users, 'BOB').map((x) => x.id)).toEqual(['bob']);
    const many = Array.from({ length: 9 }, (_, i) => u(`x${i}`, 'Xav', `${i}`));
    expect(mentionSuggestions(many, '')).toHaveLength(6);
  });

  it('inserts the display name and drops a mention whose text was deleted', () => {
    const r = insertMention('hey @jo', 4, 'jo', users[0]);
    expect(r).toEqual({ text: 'hey @Jo Smith ', caret: 14 });
    expect(mentionsStillInText(['jo'], users, r.text)).toEqual(['jo']);
    expect(mentionsStillInText(['jo'], users, 'hey @Jo Smi')).toEqual([]);
    expect(mentionsStillInText(['gone'], users, '@gone')).toEqual([]);
  });

  it('highlights the longest name and not a mention glued to a letter', () => {
    const names = ['Ann Lee', 'Ann'];
    expect(highlightMentions('hi @ann lee, and x@Ann', names)).toEqual([
      { text: 'hi ', mention: false },
      { text: '@ann lee', mention: true },
      { text: ', and x@Ann', mention: false },
    ]);
    expect(highlightMentions('no mentions', names)).toEqual([{ text: 'no mentions', mention: false }]);
  });
});
