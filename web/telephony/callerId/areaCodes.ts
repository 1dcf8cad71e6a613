// North American area codes → main city and state/province, compiled in so the
// in-call screen can show a caller's place without any lookup over the network.

export interface AreaCodeLocation {
  state: string;
  stateCode: string;
  country: 'US' | 'CA';
  region: string;
}

type Division = [country: 'US' | 'CA', stateCode: string, state: string, codes: string];

// One entry per state or province: "code region|code region|…".
const DIVISIONS: Division[] = [
  ['US', 'AK', 'Alaska', '907 Anchorage'],
  ['US', 'AL', 'Alabama', '205 Birmingham|251 Mobile|256 Huntsville|334 Montgomery|938 Huntsville'],
  ['US', 'AR', 'Arkansas', '479 Fort Smith|501 Little Rock|870 Jonesboro'],
  ['US', 'AS', 'American Samoa', '684 Pago Pago'],
  ['US', 'AZ', 'Arizona', '480 Mesa|520 Tucson|602 Phoenix|623 Glendale|928 Flagstaff'],
  [
    'US',
    'CA',
    'California',
    '209 Stockton|213 Los Angeles|310 Los Angeles|323 Los Angeles|341 Oakland|408 San Jose|415 San Francisco|' +
      '424 Los Angeles|442 Oceanside|510 Oakland|530 Chico|559 Fresno|562 Long Beach|619 San Diego|626 Pasadena|' +
      '628 San Francisco|650 San Mateo|657 Anaheim|661 Bakersfield|669 San Jose|707 Santa Rosa|714 Anaheim|' +
      '747 San Fernando Valley|760 Oceanside|805 Santa Barbara|818 San Fernando Valley|820 Santa Barbara|' +
      '831 Salinas|858 San Diego|909 San Bernardino|916 Sacramento|925 Concord|949 Irvine|951 Riverside',
  ],
  ['US', 'CO', 'Colorado', '303 Denver|719 Colorado Springs|720 Denver|970 Fort Collins'],
  ['US', 'CT', 'Connecticut', '203 New Haven|475 New Haven|860 Hartford|959 Hartford'],
  ['US', 'DC', 'District of Columbia', '202 Washington'],
  ['US', 'DE', 'Delaware', '302 Wilmington'],
  [
    'US',
    'FL',
    'Florida',
    '239 Fort Myers|305 Miami|321 Orlando|352 Gainesville|386 Daytona Beach|407 Orlando|561 West Palm Beach|' +
      '689 Orlando|727 St. Petersburg|754 Fort Lauderdale|772 Port St. Lucie|786 Miami|813 Tampa|' +
      '850 Tallahassee|863 Lakeland|904 Jacksonville|941 Sarasota|954 Fort Lauderdale',
  ],
  ['US', 'GA', 'Georgia', '229 Albany|404 Atlanta|470 Atlanta|478 Macon|678 Atlanta|706 Augusta|762 Augusta|770 Atlanta|912 Savannah'],
  ['US', 'HI', 'Hawaii', '808 Honolulu'],
  ['US', 'IA', 'Iowa', '319 Cedar Rapids|515 Des Moines|563 Davenport|641 Mason City|712 Sioux City'],
  ['US', 'ID', 'Idaho', '208 Boise|986 Boise'],
  [
    'US',
    'IL',
    'Illinois',
    '217 Springfield|224 Evanston|309 Peoria|312 Chicago|331 Aurora|447 Springfield|464 Cicero|618 Belleville|' +
      '630 Aurora|708 Cicero|773 Chicago|779 Rockford|815 Rockford|847 Evanston|872 Chicago',
  ],
  [
    'US',
    'IN',
    'Indiana',
    '219 Gary|260 Fort Wayne|317 Indianapolis|463 Indianapolis|574 South Bend|765 Lafayette|812 Evansville|' + '930 Evansville',
  ],
  ['US', 'KS', 'Kansas', '316 Wichita|620 Hutchinson|785 Topeka|913 Kansas City'],
  ['US', 'KY', 'Kentucky', '270 Bowling Green|364 Bowling Green|502 Louisville|606 Ashland|859 Lexington'],
  ['US', 'LA', 'Louisiana', '225 Baton Rouge|318 Shreveport|337 Lafayette|504 New Orleans|985 Houma'],
  [
    'US',
    'MA',
    'Massachusetts',
    '339 Lynn|351 Lowell|413 Springfield|508 Worcester|617 Boston|774 Worcester|781 Lynn|857 Boston|978 Lowell',
  ],
  ['US', 'MD', 'Maryland', '227 Silver Spring|240 Silver Spring|301 Silver Spring|410 Baltimore|443 Baltimore|667 Baltimore'],
  ['US', 'ME', 'Maine', '207 Portland'],
  [
    'US',
    'MI',
    'Michigan',
    '231 Muskegon|248 Troy|269 Kalamazoo|313 Detroit|517 Lansing|586 Warren|616 Grand Rapids|734 Ann Arbor|' +
      '810 Flint|906 Marquette|947 Troy|989 Saginaw',
  ],
  ['US', 'MN', 'Minnesota', '218 Duluth|320 St. Cloud|507 Rochester|612 Minneapolis|651 St. Paul|763 Brooklyn Park|952 Bloomington'],
  ['US', 'MO', 'Missouri', "314 St. Louis|417 Springfield|573 Columbia|636 O'Fallon|660 Sedalia|816 Kansas City"],
  ['US', 'MS', 'Mississippi', '228 Gulfport|601 Jackson|662 Tupelo|769 Jackson'],
  ['US', 'MT', 'Montana', '406 Billings'],
  [
    'US',
    'NC',
    'North Carolina',
    '252 Greenville|336 Greensboro|704 Charlotte|743 Greensboro|828 Asheville|910 Fayetteville|919 Raleigh|' + '980 Charlotte|984 Raleigh',
  ],
  ['US', 'ND', 'North Dakota', '701 Fargo'],
  ['US', 'NE', 'Nebraska', '308 Grand Island|402 Omaha|531 Omaha'],
  ['US', 'NH', 'New Hampshire', '603 Manchester'],
  [
    'US',
    'NJ',
    'New Jersey',
    '201 Jersey City|551 Jersey City|609 Trenton|732 New Brunswick|848 New Brunswick|856 Camden|862 Newark|' + '908 Elizabeth|973 Newark',
  ],
  ['US', 'NM', 'New Mexico', '505 Albuquerque|575 Las Cruces'],
  ['US', 'NV', 'Nevada', '702 Las Vegas|725 Las Vegas|775 Reno'],
  [
    'US',
    'NY',
    'New York',
    '212 New York City|315 Syracuse|347 New York City|516 Hempstead|518 Albany|585 Rochester|607 Binghamton|' +
      '631 Long Island|646 New York City|680 Syracuse|716 Buffalo|718 New York City|845 Poughkeepsie|' +
      '914 Yonkers|917 New York City|929 New York City|934 Long Island',
  ],
  [
    'US',
    'OH',
    'Ohio',
    '216 Cleveland|220 Zanesville|234 Akron|330 Akron|380 Columbus|419 Toledo|440 Parma|513 Cincinnati|' +
      '567 Toledo|614 Columbus|740 Zanesville|937 Dayton',
  ],
  ['US', 'OK', 'Oklahoma', '405 Oklahoma City|539 Tulsa|580 Lawton|918 Tulsa'],
  ['US', 'OR', 'Oregon', '458 Eugene|503 Portland|541 Eugene|971 Portland'],
  [
    'US',
    'PA',
    'Pennsylvania',
    '215 Philadelphia|223 Harrisburg|267 Philadelphia|272 Scranton|412 Pittsburgh|445 Philadelphia|' +
      '484 Allentown|570 Scranton|610 Allentown|717 Harrisburg|724 Greensburg|814 Erie|835 Allentown|' +
      '878 Pittsburgh',
  ],
  ['US', 'RI', 'Rhode Island', '401 Providence'],
  ['US', 'SC', 'South Carolina', '803 Columbia|843 Charleston|854 Charleston|864 Greenville'],
  ['US', 'SD', 'South Dakota', '605 Sioux Falls'],
  ['US', 'TN', 'Tennessee', '423 Chattanooga|615 Nashville|629 Nashville|731 Jackson|865 Knoxville|901 Memphis|931 Clarksville'],
  [
    'US',
    'TX',
    'Texas',
    '210 San Antonio|214 Dallas|254 Waco|281 Houston|325 Abilene|346 Houston|361 Corpus Christi|409 Beaumont|' +
      '430 Tyler|432 Midland|469 Dallas|512 Austin|682 Fort Worth|713 Houston|726 San Antonio|737 Austin|' +
      '806 Lubbock|817 Fort Worth|830 New Braunfels|832 Houston|903 Tyler|915 El Paso|936 Conroe|940 Denton|' +
      '956 Laredo|972 Dallas|979 Bryan',
  ],
  ['US', 'UT', 'Utah', '385 Salt Lake City|435 St. George|801 Salt Lake City'],
  ['US', 'VA', 'Virginia', '276 Bristol|434 Lynchburg|540 Roanoke|571 Arlington|703 Arlington|757 Virginia Beach|804 Richmond'],
  ['US', 'VI', 'U.S. Virgin Islands', '340 Charlotte Amalie'],
  ['US', 'VT', 'Vermont', '802 Burlington'],
  ['US', 'WA', 'Washington', '206 Seattle|253 Tacoma|360 Vancouver|425 Bellevue|509 Spokane|564 Vancouver'],
  ['US', 'WI', 'Wisconsin', '262 Kenosha|414 Milwaukee|534 Eau Claire|608 Madison|715 Eau Claire|920 Green Bay'],
  ['US', 'WV', 'West Virginia', '304 Charleston|681 Charleston'],
  ['US', 'WY', 'Wyoming', '307 Cheyenne'],
  ['CA', 'AB', 'Alberta', '368 Calgary|403 Calgary|587 Calgary|780 Edmonton|825 Calgary'],
  ['CA', 'BC', 'British Columbia', '236 Vancouver|250 Victoria|604 Vancouver|672 Vancouver|778 Vancouver'],
  ['CA', 'MB', 'Manitoba', '204 Winnipeg|431 Winnipeg|584 Winnipeg'],
  ['CA', 'NB', 'New Brunswick', '428 Moncton|506 Moncton'],
  ['CA', 'NL', 'Newfoundland and Labrador', "709 St. John's|879 St. John's"],
  ['CA', 'NS', 'Nova Scotia', '782 Halifax|902 Halifax'],
  ['CA', 'NT', 'Northwest Territories', '867 Yellowknife'],
  [
    'CA',
    'ON',
    'Ontario',
    '226 London|249 Sudbury|289 Hamilton|343 Ottawa|365 Hamilton|382 London|416 Toronto|437 Toronto|' +
      '519 London|548 London|613 Ottawa|647 Toronto|683 Sudbury|705 Sudbury|742 Hamilton|753 Ottawa|' +
      '807 Thunder Bay|905 Hamilton',
  ],
  [
    'CA',
    'QC',
    'Quebec',
    '263 Montreal|354 Montreal|367 Quebec City|418 Quebec City|438 Montreal|450 Montreal|468 Sherbrooke|' +
      '514 Montreal|579 Montreal|581 Quebec City|819 Sherbrooke|873 Sherbrooke',
  ],
  ['CA', 'SK', 'Saskatchewan', '306 Regina|474 Regina|639 Saskatoon'],
];

function buildTable(): ReadonlyMap<string, AreaCodeLocation> {
  const table = new Map<string, AreaCodeLocation>();
  for (const [country, stateCode, state, codes] of DIVISIONS) {
    for (const entry of codes.split('|')) {
      const code = entry.slice(0, 3);
      table.set(code, Object.freeze({ state, stateCode, country, region: entry.slice(4) }));
    }
  }
  return table;
}

export const AREA_CODE_LOCATIONS: ReadonlyMap<string, AreaCodeLocation> = buildTable();

const AREA_CODE_RE = /^[2-9]\d\d$/;

export function areaCodeFromNumber(number: string | null | undefined): string | undefined {
  if (!number) return undefined;
  let digits = String(number).replace(/\D/g, '');
  if (digits.length === 11 && digits.startsWith('1')) digits = digits.slice(1);
  if (digits.length !== 10) return undefined;
  const code = digits.slice(0, 3);
  return AREA_CODE_RE.test(code) ? code : undefined;
}

export function lookupAreaCodeLocation(number: string | null | undefined): AreaCodeLocation | undefined {
  const code = areaCodeFromNumber(number);
  return code ? AREA_CODE_LOCATIONS.get(code) : undefined;
}

export function formatCallerLocation(number: string | null | undefined): string | undefined {
  const loc = lookupAreaCodeLocation(number);
  return loc ? `${loc.region}, ${loc.stateCode}` : undefined;
}
