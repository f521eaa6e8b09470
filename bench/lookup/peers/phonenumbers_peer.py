# A peer lookup: Debian's python3-phonenumbers (libphonenumber's geocoder) answers where a phone
# number is from.
import sys

import phonenumbers
from phonenumbers import geocoder

number = phonenumbers.parse(sys.argv[1], "US")
print(number.country_code, geocoder.description_for_number(number, "en"))
