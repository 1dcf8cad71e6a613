import { renderDom } from '../../../ui/testing/testDom';
import { DialpadIcon } from './DialpadIcon';

it('draws nine dots in three rows and a tenth centred below them', async () => {
  const r = await renderDom(<DialpadIcon color="#123456" />);
  const icon = r.byTestId('dialpad-icon')!;
  const dots = Array.from(icon.children) as HTMLElement[];
  expect(dots).toHaveLength(10);
  expect(getComputedStyle(icon)).toMatchObject({ width: '21px', flexWrap: 'wrap', justifyContent: 'center' });
  expect(
    dots.every((d) => d.style.backgroundColor === 'rgb(18, 52, 86)' || getComputedStyle(d).backgroundColor === 'rgb(18, 52, 86)'),
  ).toBe(true);
  r.unmount();
});
