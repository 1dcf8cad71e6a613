import { highlightMentions, insertMention, mentionSuggestions, mentionTrigger, mentionsStillInText } from './mentions';
import type { OrgUser } from './types';

const u = (id: string, firstName: string | null, lastName: string | null, email = `${id}@acme.test`): OrgUser => ({ id, firstName, lastName, email, role: '' });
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
