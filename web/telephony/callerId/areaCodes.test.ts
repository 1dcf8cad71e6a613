import { AREA_CODE_LOCATIONS, areaCodeFromNumber, formatCallerLocation, lookupAreaCodeLocation } from './areaCodes';

// The codes every state and province must hold, as published for the numbering plan.
const EXPECTED_CODES: Record<string, string> = {
  'US AK': '907',
  'US AL': '205 251 256 334 938',
  'US AR': '479 501 870',
  'US AS': '684',
  'US AZ': '480 520 602 623 928',
  'US CA':
    '209 213 310 323 341 408 415 424 442 510 530 559 562 619 626 628 650 657 661 669 707 714 747 760 805 818 820 831 858 909 916 925 949 951',
  'US CO': '303 719 720 970',
  'US CT': '203 475 860 959',
  'US DC': '202',
  'US DE': '302',
  'US FL': '239 305 321 352 386 407 561 689 727 754 772 786 813 850 863 904 941 954',
  'US GA': '229 404 470 478 678 706 762 770 912',
  'US HI': '808',
  'US IA': '319 515 563 641 712',
  'US ID': '208 986',
  'US IL': '217 224 309 312 331 447 464 618 630 708 773 779 815 847 872',
  'US IN': '219 260 317 463 574 765 812 930',
  'US KS': '316 620 785 913',
  'US KY': '270 364 502 606 859',
  'US LA': '225 318 337 504 985',
  'US MA': '339 351 413 508 617 774 781 857 978',
  'US MD': '227 240 301 410 443 667',
  'US ME': '207',
  'US MI': '231 248 269 313 517 586 616 734 810 906 947 989',
  'US MN': '218 320 507 612 651 763 952',
  'US MO': '314 417 573 636 660 816',
  'US MS': '228 601 662 769',
  'US MT': '406',
  'US NC': '252 336 704 743 828 910 919 980 984',
  'US ND': '701',
  'US NE': '308 402 531',
  'US NH': '603',
  'US NJ': '201 551 609 732 848 856 862 908 973',
  'US NM': '505 575',
  'US NV': '702 725 775',
  'US NY': '212 315 347 516 518 585 607 631 646 680 716 718 845 914 917 929 934',
  'US OH': '216 220 234 330 380 419 440 513 567 614 740 937',
  'US OK': '405 539 580 918',
  'US OR': '458 503 541 971',
  'US PA': '215 223 267 272 412 445 484 570 610 717 724 814 835 878',
  'US RI': '401',
  'US SC': '803 843 854 864',
  'US SD': '605',
  'US TN': '423 615 629 731 865 901 931',
  'US TX': '210 214 254 281 325 346 361 409 430 432 469 512 682 713 726 737 806 817 830 832 903 915 936 940 956 972 979',
  'US UT': '385 435 801',
  'US VA': '276 434 540 571 703 757 804',
  'US VI': '340',
  'US VT': '802',
  'US WA': '206 253 360 425 509 564',
  'US WI': '262 414 534 608 715 920',
  'US WV': '304 681',
  'US WY': '307',
  'CA AB': '368 403 587 780 825',
  'CA BC': '236 250 604 672 778',
  'CA MB': '204 431 584',
  'CA NB': '428 506',
  'CA NL': '709 879',
  'CA NS': '782 902',
  'CA NT': '867',
  'CA ON': '226 249 289 343 365 382 416 437 519 548 613 647 683 705 742 753 807 905',
  'CA QC': '263 354 367 418 438 450 468 514 579 581 819 873',
  'CA SK': '306 474 639',
};

describe('area-code table', () => {
  it('holds exactly the published codes under the right country and state', () => {
    const actual: Record<string, string[]> = {};
    for (const [code, loc] of AREA_CODE_LOCATIONS) {
      (actual[`${loc.country} ${loc.stateCode}`] ??= []).push(code);
    }
    const expected = Object.fromEntries(Object.entries(EXPECTED_CODES).map(([k, v]) => [k, v.split(' ').sort()]));
    for (const k of Object.keys(actual)) actual[k].sort();
    expect(actual).toEqual(expected);
    const values = [...AREA_CODE_LOCATIONS.values()];
    expect(values.filter((l) => l.country === 'US')).toHaveLength(323);
    expect(values.filter((l) => l.country === 'CA')).toHaveLength(53);
    expect(values.every((l) => l.region.length > 0 && l.state.length > 0)).toBe(true);
    expect(values.filter((l) => l.region === 'Montreal')).toHaveLength(6);
    expect(values.filter((l) => l.region === 'New York City')).toHaveLength(6);
  });

  it.each([
    ['204', 'Manitoba', 'MB', 'CA', 'Winnipeg'],
    ['202', 'District of Columbia', 'DC', 'US', 'Washington'],
    ['212', 'New York', 'NY', 'US', 'New York City'],
    ['310', 'California', 'CA', 'US', 'Los Angeles'],
    ['340', 'U.S. Virgin Islands', 'VI', 'US', 'Charlotte Amalie'],
    ['416', 'Ontario', 'ON', 'CA', 'Toronto'],
    ['636', 'Missouri', 'MO', 'US', "O'Fallon"],
    ['684', 'American Samoa', 'AS', 'US', 'Pago Pago'],
    ['709', 'Newfoundland and Labrador', 'NL', 'CA', "St. John's"],
    ['879', 'Newfoundland and Labrador', 'NL', 'CA', "St. John's"],
    ['867', 'Northwest Territories', 'NT', 'CA', 'Yellowknife'],
    ['934', 'New York', 'NY', 'US', 'Long Island'],
    ['989', 'Michigan', 'MI', 'US', 'Saginaw'],
    ['782', 'Nova Scotia', 'NS', 'CA', 'Halifax'],
    ['902', 'Nova Scotia', 'NS', 'CA', 'Halifax'],
  ])('row %s', (code, state, stateCode, country, region) => {
    expect(AREA_CODE_LOCATIONS.get(code)).toEqual({ state, stateCode, country, region });
  });
});

describe('areaCodeFromNumber / formatCallerLocation', () => {
  it.each([
    ['+1 (204) 555-0134', '204', 'Winnipeg, MB'],
    ['12045550134', '204', 'Winnipeg, MB'],
    ['204.555.0134', '204', 'Winnipeg, MB'],
    ['416-555-0100', '416', 'Toronto, ON'],
    ['(310) 555 0100', '310', 'Los Angeles, CA'],
    ['+44 2125550100', undefined, undefined], // twelve digits
    ['+44 20 7946 09', '442', 'Oceanside, CA'], // ten digits in all, read as North American
    ['+9 212 555 0100', undefined, undefined],
    ['8005550100', '800', undefined],
    ['8885550100', '888', undefined],
    ['9005550100', '900', undefined],
    ['6715550100', '671', undefined],
    ['7875550100', '787', undefined],
    ['5550100', undefined, undefined],
    ['205550100', undefined, undefined],
    ['120455501345', undefined, undefined],
    ['0125550100', undefined, undefined],
    ['1125550100', undefined, undefined],
    ['', undefined, undefined],
    [null, undefined, undefined],
  ])('%p → %p / %p', (input, code, place) => {
    const c = areaCodeFromNumber(input as string | null);
    expect(c).toBe(code);
    expect(formatCallerLocation(input as string | null)).toBe(place);
  });

  it('reads ten digits after a stripped trunk 1 even with foreign-looking punctuation', () => {
    // "+1" country code and parentheses around the area code are both ignored.
    expect(lookupAreaCodeLocation('+1-212-555-0100')?.region).toBe('New York City');
    // A Canadian row never shows the country: the province code stands.
    expect(formatCallerLocation('5145550100')).toBe('Montreal, QC');
  });
});
